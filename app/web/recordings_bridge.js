// The program's side of the page's recordings (app/web_recordings.h): the last game's recording
// handed to the page, the recording the page asks to replay, where a replay stands, and the
// seed the page's address names. The page's own side is Module.vornaRecordings (recordings.js);
// without one (a test under node) nothing is asked and nothing is kept.

mergeInto(LibraryManager.library, {
  vorna_page_game_begins: function() {
    if (Module.vornaRecordings) {
      Module.vornaRecordings.gameBegins();
    }
  },

  vorna_page_recording: function(text, length, best) {
    if (Module.vornaRecordings) {
      Module.vornaRecordings.recorded(HEAPU8.slice(text, text + length), best !== 0);
    }
  },

  vorna_page_replay_length: function() {
    var asked = Module.vornaRecordings ? Module.vornaRecordings.replayAsked() : null;
    return asked === null ? -1 : asked.length;
  },

  vorna_page_take_replay: function(buffer, capacity) {
    var asked = Module.vornaRecordings ? Module.vornaRecordings.replayAsked() : null;
    if (asked !== null) {
      HEAPU8.set(asked.subarray(0, capacity), buffer);
      Module.vornaRecordings.replayTaken();
    }
  },

  vorna_page_replay_standing: function(text) {
    if (Module.vornaRecordings) {
      Module.vornaRecordings.standing(UTF8ToString(text));
    }
  },

  vorna_page_replay_ended: function() {
    if (Module.vornaRecordings) {
      Module.vornaRecordings.replayEnded();
    }
  },

  vorna_page_replay_refused: function(reason) {
    if (Module.vornaRecordings) {
      Module.vornaRecordings.replayRefused(UTF8ToString(reason));
    }
  },

  vorna_page_seed_length: function() {
    var seed = Module.vornaRecordings ? Module.vornaRecordings.seed() : null;
    return seed === null ? -1 : lengthBytesUTF8(seed);
  },

  vorna_page_take_seed: function(buffer, capacity) {
    var seed = Module.vornaRecordings ? Module.vornaRecordings.seed() : null;
    if (seed !== null) {
      stringToUTF8(seed, buffer, capacity);
    }
  },
});
