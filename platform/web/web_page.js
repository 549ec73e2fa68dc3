// The web back end's side in the page (platform/web/web_page.h): the waits that suspend the
// program, the canvas, the sound and the page's settings. The page itself (its canvas, controls
// and touch keys) is Module.vornaPage, given by the page's own script; without one (a test under
// node) the drawing and the settings do nothing.

mergeInto(LibraryManager.library, {
  $vornaWait: {
    // Ends the wait in progress; set while the program is suspended.
    finish: null,
  },

  vorna_page_wait__deps: ['$vornaWait'],
  vorna_page_wait: function(timeoutMs) {
    return Asyncify.handleSleep(function(wakeUp) {
      var timer = null;
      var finished = false;
      var finish = function() {
        if (finished) {
          return;
        }
        finished = true;
        vornaWait.finish = null;
        if (timer !== null) {
          clearTimeout(timer);
        }
        wakeUp();
      };
      vornaWait.finish = finish;
      if (timeoutMs >= 0) {
        timer = setTimeout(finish, timeoutMs);
      }
    });
  },

  // Called by compiled code (a key's handler): the program is woken once that code has
  // returned, as it can only be resumed from the page's own script.
  vorna_page_wake__deps: ['$vornaWait'],
  vorna_page_wake: function() {
    if (vornaWait.finish !== null) {
      var finish = vornaWait.finish;
      vornaWait.finish = null;
      Promise.resolve().then(finish);
    }
  },

  vorna_page_draw: function(rgba, x, y, width, height) {
    if (Module.vornaPage) {
      Module.vornaPage.draw(HEAPU8.buffer, rgba, x, y, width, height);
    }
  },

  vorna_page_toggle_full_screen: function() {
    if (Module.vornaPage) {
      Module.vornaPage.toggleFullScreen();
    }
  },

  vorna_page_line_input: function(typing) {
    if (Module.vornaPage) {
      Module.vornaPage.lineInput(typing !== 0);
    }
  },

  vorna_page_game_over: function(over) {
    if (Module.vornaPage) {
      Module.vornaPage.gameOver(over !== 0);
    }
  },

  vorna_page_time_of_day: function(fields) {
    var now = new Date();
    HEAP32[fields >> 2] = now.getHours();
    HEAP32[(fields >> 2) + 1] = now.getMinutes();
    HEAP32[(fields >> 2) + 2] = now.getSeconds();
    HEAP32[(fields >> 2) + 3] = Math.floor(now.getMilliseconds() / 10);
  },

  vorna_page_muted: function() {
    return Module.vornaPage && Module.vornaPage.muted() ? 1 : 0;
  },

  vorna_page_visual_bell: function() {
    return Module.vornaPage && Module.vornaPage.visualBell() ? 1 : 0;
  },

  vorna_page_screen_reader: function() {
    return Module.vornaPage && Module.vornaPage.screenReader() ? 1 : 0;
  },

  vorna_page_say: function(text, assertive) {
    if (Module.vornaPage) {
      Module.vornaPage.say(UTF8ToString(text), assertive !== 0);
    }
  },

  // The audio context, made at the first key or touch (browsers let a page sound only after
  // one) and suspended at once: it runs only while tones sound.
  $vornaAudio: {
    context: null,
    sources: [],
    // The context's time at which everything queued has played.
    queuedUntil: 0,
    make: function() {
      if (vornaAudio.context !== null) {
        return;
      }
      var AudioContextType = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextType) {
        return;
      }
      try {
        vornaAudio.context = new AudioContextType();
      } catch (error) {
        return;
      }
      if (vornaAudio.sources.length === 0) {
        vornaAudio.context.suspend();
      }
    },
  },
  $vornaAudio__postset: "if (typeof window != 'undefined') {" +
    "['keydown', 'pointerup', 'touchend', 'mousedown'].forEach(function(type) {" +
    "window.addEventListener(type, vornaAudio.make, true); }); }",

  vorna_audio_sample_rate__deps: ['$vornaAudio'],
  vorna_audio_sample_rate: function() {
    return vornaAudio.context === null ? 0 : vornaAudio.context.sampleRate;
  },

  vorna_audio_queue__deps: ['$vornaAudio'],
  vorna_audio_queue: function(samples, count) {
    var context = vornaAudio.context;
    var buffer = context.createBuffer(1, count, context.sampleRate);
    var channel = buffer.getChannelData(0);
    var first = samples >> 1;
    for (var i = 0; i < count; ++i) {
      channel[i] = HEAP16[first + i] / 32768;
    }
    var source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    var startAt = Math.max(context.currentTime, vornaAudio.queuedUntil);
    source.start(startAt);
    vornaAudio.queuedUntil = startAt + buffer.duration;
    vornaAudio.sources.push(source);
    source.onended = function() {
      var at = vornaAudio.sources.indexOf(source);
      if (at >= 0) {
        vornaAudio.sources.splice(at, 1);
      }
    };
    if (context.state !== 'running') {
      context.resume();
    }
    return (vornaAudio.queuedUntil - context.currentTime) * 1000;
  },

  vorna_audio_silence__deps: ['$vornaAudio'],
  vorna_audio_silence: function() {
    var playing = vornaAudio.sources;
    vornaAudio.sources = [];
    playing.forEach(function(source) { source.stop(); });
    if (vornaAudio.context !== null) {
      vornaAudio.queuedUntil = vornaAudio.context.currentTime;
    }
  },

  vorna_audio_queued_ms__deps: ['$vornaAudio'],
  vorna_audio_queued_ms: function() {
    var context = vornaAudio.context;
    if (context === null || vornaAudio.sources.length === 0) {
      return 0;
    }
    return Math.max(0, (vornaAudio.queuedUntil - context.currentTime) * 1000);
  },

  vorna_audio_suspend__deps: ['$vornaAudio'],
  vorna_audio_suspend: function() {
    if (vornaAudio.context !== null) {
      vornaAudio.context.suspend();
    }
  },
});
