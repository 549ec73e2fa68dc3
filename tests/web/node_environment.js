// A test program under node sees the environment it was started with (VORNA_SOURCE_DIR and the
// like), as a native one does.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  Object.assign(ENV, process.env);
});

// Node has neither the browser's storage nor its locks, which the page keeps the player's files
// with (platform/web/web_storage.js): in-memory stand-ins answer in their place, as a browser
// does, asynchronously, so that the page's own code runs under the tests. `vornaStandIns` lets a
// test empty the storage, or have it refuse.
(function() {
  var later = function(work) { setTimeout(work, 0); };
  var standIns = {
    databases: {},
    // The name of the error a storing transaction ends with, or null.
    refusal: null,
    clear: function() {
      standIns.databases = {};
      standIns.refusal = null;
    },
  };
  globalThis.vornaStandIns = standIns;

  var openDatabase = function(name, version) {
    var request = {};
    later(function() {
      var stored = standIns.databases[name];
      if (!stored) {
        stored = standIns.databases[name] = {version: 0, stores: {}};
      }
      var wanted = version || Math.max(stored.version, 1);
      var database = {
        version: wanted,
        objectStoreNames: {contains: function(store) { return store in stored.stores; }},
        createObjectStore: function(store) { stored.stores[store] = new Map(); },
        close: function() {},
        transaction: function(store, mode) {
          var entries = stored.stores[store];
          var writes = [];
          var transaction = {error: null};
          transaction.objectStore = function() {
            return {
              get: function(key) {
                var got = {};
                later(function() {
                  var value = entries.get(key);
                  got.result = value === undefined ? undefined : value.slice();
                  got.onsuccess && got.onsuccess();
                });
                return got;
              },
              put: function(value, key) {
                if (mode !== 'readwrite') {
                  throw new DOMException('read-only transaction', 'ReadOnlyError');
                }
                writes.push([key, value.slice()]);
              },
            };
          };
          later(function() {
            if (standIns.refusal) {
              transaction.error = new DOMException('refused', standIns.refusal);
              transaction.onabort && transaction.onabort();
              return;
            }
            writes.forEach(function(write) { entries.set(write[0], write[1]); });
            transaction.oncomplete && transaction.oncomplete();
          });
          return transaction;
        },
      };
      request.result = database;
      if (wanted > stored.version) {
        stored.version = wanted;
        request.onupgradeneeded && request.onupgradeneeded();
      }
      request.onsuccess && request.onsuccess();
    });
    return request;
  };

  // Exclusive locks by name, granted in the order asked, each held until the promise that its
  // holder's callback returns settles; a signal that aborts first withdraws the request.
  var held = {};
  var waiting = {};
  var grant = function(name) {
    if (held[name] || !waiting[name] || waiting[name].length === 0) {
      return;
    }
    var next = waiting[name].shift();
    held[name] = true;
    Promise.resolve(next.callback({name: name, mode: 'exclusive'}))
        .then(next.resolve, next.reject)
        .finally(function() {
          held[name] = false;
          grant(name);
        });
  };
  var locks = {
    request: function(name, options, callback) {
      return new Promise(function(resolve, reject) {
        var entry = {callback: callback, resolve: resolve, reject: reject};
        (waiting[name] = waiting[name] || []).push(entry);
        if (options && options.signal) {
          options.signal.addEventListener('abort', function() {
            var queue = waiting[name];
            var at = queue.indexOf(entry);
            if (at >= 0) {
              queue.splice(at, 1);
              reject(options.signal.reason);
            }
          });
        }
        grant(name);
      });
    },
  };

  if (typeof indexedDB === 'undefined') {
    globalThis.indexedDB = {open: openDatabase};
  }
  if (typeof navigator === 'undefined') {
    globalThis.navigator = {locks: locks};
  } else if (!navigator.locks) {
    Object.defineProperty(navigator, 'locks', {value: locks});
  }
})();
