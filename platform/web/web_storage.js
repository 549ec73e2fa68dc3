// The page's storage for the web back end (platform/web/web_page.h): the player's files in the
// browser's IndexedDB, and the Web Locks that make one update of a file a turn of its own across
// the page's tabs. Every call suspends the program until the browser has answered.

mergeInto(LibraryManager.library, {
  $vornaStorage: {
    databaseName: 'vorna',
    storeName: 'files',
    // The locks held, by handle: each resolves the promise that keeps its lock.
    releases: {},
    nextHandle: 0,

    // The database with its store, or null where the browser refuses it. A database found
    // without the store (made by something else under the name) is opened again at the next
    // version, which makes it.
    open: function() {
      var opening = function(version) {
        return new Promise(function(resolve) {
          var request;
          try {
            request = version ? indexedDB.open(vornaStorage.databaseName, version)
                              : indexedDB.open(vornaStorage.databaseName);
          } catch (error) {
            resolve(null);
            return;
          }
          request.onupgradeneeded = function() {
            if (!request.result.objectStoreNames.contains(vornaStorage.storeName)) {
              request.result.createObjectStore(vornaStorage.storeName);
            }
          };
          request.onsuccess = function() { resolve(request.result); };
          request.onerror = function() { resolve(null); };
          request.onblocked = function() { resolve(null); };
        });
      };
      return opening(0).then(function(database) {
        if (database === null || database.objectStoreNames.contains(vornaStorage.storeName)) {
          return database;
        }
        var next = database.version + 1;
        database.close();
        return opening(next);
      });
    },

    refusalOf: function(error) {
      return error && error.name === 'QuotaExceededError' ? {{{ cDefine('ENOSPC') }}}
                                                          : {{{ cDefine('EACCES') }}};
    },
  },

  vorna_storage_lock__deps: ['$vornaStorage'],
  vorna_storage_lock: function(name, waitMs) {
    var lockName = 'vorna:' + UTF8ToString(name);
    return Asyncify.handleSleep(function(wakeUp) {
      if (typeof navigator === 'undefined' || !navigator.locks) {
        setTimeout(function() { wakeUp(-1); }, 0);
        return;
      }
      var handle = vornaStorage.nextHandle++;
      var options = {};
      if (typeof AbortSignal !== 'undefined' && AbortSignal.timeout) {
        options.signal = AbortSignal.timeout(waitMs);
      }
      // The program goes on once the browser has answered, whichever way.
      var answer = function(result) {
        setTimeout(function() { wakeUp(result); }, 0);
      };
      navigator.locks.request(lockName, options, function() {
        answer(handle);
        return new Promise(function(release) { vornaStorage.releases[handle] = release; });
      }).catch(function(error) {
        var timedOut = error && (error.name === 'TimeoutError' || error.name === 'AbortError');
        answer(timedOut ? -2 : -1);
      });
    });
  },

  vorna_storage_unlock__deps: ['$vornaStorage'],
  vorna_storage_unlock: function(handle) {
    var release = vornaStorage.releases[handle];
    delete vornaStorage.releases[handle];
    if (release) {
      release();
    }
  },

  vorna_storage_load__deps: ['$vornaStorage', '$FS'],
  vorna_storage_load: function(name, path) {
    var key = UTF8ToString(name);
    var target = UTF8ToString(path);
    return Asyncify.handleSleep(function(wakeUp) {
      vornaStorage.open().then(function(database) {
        if (database === null) {
          return null;
        }
        return new Promise(function(resolve) {
          try {
            var request = database.transaction(vornaStorage.storeName, 'readonly')
                                  .objectStore(vornaStorage.storeName).get(key);
            request.onsuccess = function() { resolve(request.result); };
            request.onerror = function() { resolve(null); };
          } catch (error) {
            resolve(null);
          }
        }).finally(function() { database.close(); });
      }).then(function(bytes) {
        if (!(bytes instanceof Uint8Array)) {
          return 0;
        }
        FS.writeFile(target, bytes);
        return 1;
      }).catch(function() {
        return 0;
      }).then(wakeUp);
    });
  },

  vorna_storage_save__deps: ['$vornaStorage'],
  vorna_storage_save: function(name, bytes, length) {
    var key = UTF8ToString(name);
    var content = HEAPU8.slice(bytes, bytes + length);
    return Asyncify.handleSleep(function(wakeUp) {
      vornaStorage.open().then(function(database) {
        if (database === null) {
          wakeUp({{{ cDefine('EACCES') }}});
          return;
        }
        try {
          var transaction = database.transaction(vornaStorage.storeName, 'readwrite',
                                                 { durability: 'strict' });
          transaction.objectStore(vornaStorage.storeName).put(content, key);
          transaction.oncomplete = function() {
            database.close();
            wakeUp(0);
          };
          transaction.onabort = function() {
            database.close();
            wakeUp(vornaStorage.refusalOf(transaction.error));
          };
        } catch (error) {
          database.close();
          wakeUp(vornaStorage.refusalOf(error));
        }
      });
    });
  },
});
