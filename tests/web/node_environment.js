// A test program under node sees the environment it was started with (VORNA_SOURCE_DIR and the
// like), as a native one does.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  Object.assign(ENV, process.env);
});
