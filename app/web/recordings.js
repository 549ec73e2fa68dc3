// The page's recordings: the last game's recording saved as a file or shared as a link of the
// page's own address with #replay= and the recording's bytes in base64url; a recording opened
// from a file, dropped on the page or named by such a link, watched in the page; the last 20
// games and the best one kept in the browser's storage (IndexedDB); and ?seed= in the address,
// which plays the sites of a recording's seed. The program (vorna.js) finds its side of it as
// Module.vornaRecordings.
'use strict';

(function () {
  const replayMark = 'replay=';
  const keptRuns = 20;
  const largestRecording = 8 * 1024 * 1024;
  const keysHint = 'Space: pause, \u2190 \u2192: a key back or on, \u2191 \u2193: speed, ' +
                   'Home, End, B: what lies beneath, Esc: back to the game';

  const status = document.getElementById('status');
  const canvas = document.getElementById('screen');
  const listButton = document.getElementById('recordings-button');
  const linkButton = document.getElementById('copy-link');
  const dialog = document.getElementById('recordings');
  const saveButton = document.getElementById('save-recording');
  const openButton = document.getElementById('open-recording');
  const openInput = document.getElementById('recording-file');
  const keptList = document.getElementById('kept-recordings');
  const closeButton = document.getElementById('close-recordings');

  function say(text) {
    status.textContent = text;
  }

  // A control used with a pointer gives the keys back to the game, as the page's others do.
  function afterControl(event) {
    if (event.detail > 0) {
      canvas.focus({ preventScroll: true });
    }
  }

  // One control stands for the recordings: the link to the game just played or watched where
  // there is one, and the list of them otherwise.
  function offerLink(offered) {
    linkButton.hidden = !offered;
    listButton.hidden = offered;
  }

  function closeList() {
    if (dialog.open) {
      dialog.close();
    }
    canvas.focus({ preventScroll: true });
  }
  listButton.addEventListener('click', () => {
    listKept();
    dialog.showModal();
  });
  closeButton.addEventListener('click', closeList);
  // While the list is open its keys are its own, never the game's; Esc closes it (the
  // browser's way) and goes back to the game.
  window.addEventListener('keydown', (event) => {
    if (dialog.open) {
      event.stopImmediatePropagation();
    }
  }, true);
  dialog.addEventListener('close', () => canvas.focus({ preventScroll: true }));

  // ---- base64url, with or without its padding ----

  function toBase64url(bytes) {
    let binary = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // The bytes of a base64url text, or null for a text that is none.
  function fromBase64url(text) {
    const bare = text.replace(/=+$/, '');
    if (!/^[A-Za-z0-9_-]*$/.test(bare) || bare.length % 4 === 1) {
      return null;
    }
    const binary = atob(bare.replace(/-/g, '+').replace(/_/g, '/') +
                        '='.repeat((4 - bare.length % 4) % 4));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  function linkTo(bytes) {
    return window.location.origin + window.location.pathname + '#' + replayMark +
           toBase64url(bytes);
  }

  // ---- The recording asked for ----

  // The bytes the address's #replay= names, until the program takes them.
  let asked = null;
  const hash = window.location.hash.slice(1);
  if (hash.startsWith(replayMark)) {
    asked = fromBase64url(hash.slice(replayMark.length));
    if (asked === null) {
      say('This link holds no recording to watch.');
      forgetTheLink();
    }
  }
  function forgetTheLink() {
    window.history.replaceState(null, '', window.location.pathname + window.location.search);
  }
  // A recording asked for while the program plays: the page starts again on its link.
  window.addEventListener('hashchange', () => {
    if (window.location.hash.startsWith('#' + replayMark)) {
      window.location.reload();
    }
  });
  function watch(bytes) {
    if (bytes.length > largestRecording) {
      say('That file is far too large for a recording.');
      return;
    }
    const wanted = replayMark + toBase64url(bytes);
    if (window.location.hash === '#' + wanted) {
      // The same recording again: no change of the address to start it.
      window.location.reload();
    } else {
      window.location.hash = wanted;
    }
  }

  function watchFile(file) {
    file.arrayBuffer().then((buffer) => watch(new Uint8Array(buffer)),
                            () => say('That file cannot be read.'));
  }
  openButton.addEventListener('click', () => {
    openInput.click();
  });
  openInput.addEventListener('change', () => {
    if (openInput.files.length > 0) {
      watchFile(openInput.files[0]);
    }
    openInput.value = '';
  });
  window.addEventListener('dragover', (event) => {
    if (event.dataTransfer && [...event.dataTransfer.types].includes('Files')) {
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    }
  });
  window.addEventListener('drop', (event) => {
    if (event.dataTransfer && event.dataTransfer.files.length > 0) {
      event.preventDefault();
      watchFile(event.dataTransfer.files[0]);
    }
  });

  // ---- The last game's recording, or the one watched ----

  let shown = null;

  function fileName(ended) {
    const at = new Date(ended);
    const two = (number) => String(number).padStart(2, '0');
    return 'vorna-' + at.getFullYear() + '-' + two(at.getMonth() + 1) + '-' +
           two(at.getDate()) + '-' + two(at.getHours()) + two(at.getMinutes()) +
           two(at.getSeconds()) + '.vorna';
  }

  saveButton.addEventListener('click', () => {
    closeList();
    if (shown === null) {
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([shown.bytes], { type: 'text/plain' }));
    link.download = fileName(shown.ended);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  });

  linkButton.addEventListener('click', (event) => {
    afterControl(event);
    if (shown === null) {
      return;
    }
    const link = linkTo(shown.bytes);
    const copied = () => say('A link to this game is copied: anyone who opens it watches it.');
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(copied, () => say('Copy this link: ' + link));
    } else {
      say('Copy this link: ' + link);
    }
  });

  function show(recording) {
    shown = recording;
    saveButton.disabled = recording === null;
  }

  // ---- The recordings kept in the browser: the last 20 games and the best ----

  function wealthOf(bytes) {
    const header = new TextDecoder().decode(bytes.subarray(0, 512)).split('\n')[0];
    const found = / wealth=(\S+)/.exec(header);
    return found ? parseFloat(found[1]) : null;
  }

  // The database, or null where the browser refuses storage.
  function openKept() {
    return new Promise((resolve) => {
      let request;
      try {
        request = indexedDB.open('vorna-recordings', 1);
      } catch (error) {
        resolve(null);
        return;
      }
      request.onupgradeneeded = () => {
        request.result.createObjectStore('runs', { autoIncrement: true });
        request.result.createObjectStore('best');
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    });
  }

  function done(transaction) {
    return new Promise((resolve) => {
      transaction.oncomplete = () => resolve(true);
      transaction.onabort = () => resolve(false);
      transaction.onerror = () => resolve(false);
    });
  }

  function requested(request) {
    return new Promise((resolve) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
    });
  }

  // Keeps a game's recording: the newest runs up to 20, and the best one until a better one.
  async function keep(recording, bestGame) {
    const database = await openKept();
    if (database === null) {
      return;
    }
    try {
      const transaction = database.transaction(['runs', 'best'], 'readwrite');
      const runs = transaction.objectStore('runs');
      const best = transaction.objectStore('best');
      runs.add(recording);
      const kept = await requested(best.get('best'));
      if (bestGame && recording.wealth !== null &&
          (!kept || kept.wealth === null || recording.wealth > kept.wealth)) {
        best.put(recording, 'best');
      }
      const keys = await requested(runs.getAllKeys());
      for (const key of (keys || []).slice(0, Math.max(0, keys.length - keptRuns))) {
        runs.delete(key);
      }
      await done(transaction);
    } catch (error) {
      // A browser that refuses to keep more keeps what it had.
    } finally {
      database.close();
    }
  }

  function money(wealth) {
    return wealth === null ? 'no tally' : '$' + Math.round(wealth).toLocaleString('en-US');
  }

  function describe(recording, best) {
    const at = new Date(recording.ended);
    return (best ? 'Best: ' : '') + at.toLocaleDateString() + ' ' +
           at.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' }) + ', ' +
           money(recording.wealth);
  }

  async function listKept() {
    const database = await openKept();
    if (database === null) {
      keptList.replaceChildren();
      return;
    }
    let runs = [];
    let best = null;
    try {
      const transaction = database.transaction(['runs', 'best']);
      runs = (await requested(transaction.objectStore('runs').getAll())) || [];
      best = await requested(transaction.objectStore('best').get('best'));
    } catch (error) {
      runs = [];
    } finally {
      database.close();
    }
    const entries = (best ? [[best, true]] : []).concat(runs.reverse().map((run) => [run, false]));
    keptList.replaceChildren(...entries.map(([recording, isBest]) => {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.className = 'control';
      button.type = 'button';
      button.textContent = describe(recording, isBest);
      button.addEventListener('click', () => {
        closeList();
        watch(recording.bytes);
      });
      item.appendChild(button);
      return item;
    }));
    if (entries.length === 0) {
      const item = document.createElement('li');
      item.textContent = 'None yet: every game played here is kept.';
      keptList.appendChild(item);
    }
  }

  show(null);
  offerLink(false);

  window.Module.vornaRecordings = {
    gameBegins() {
      offerLink(false);
    },
    recorded(bytes, bestGame) {
      const recording = { bytes: bytes, ended: Date.now(), wealth: wealthOf(bytes) };
      show(recording);
      offerLink(true);
      keep(recording, bestGame);
    },
    replayAsked() {
      return asked;
    },
    // The program has the bytes: it watches them once.
    replayTaken() {
      if (asked !== null) {
        show({ bytes: asked, ended: Date.now(), wealth: wealthOf(asked) });
        offerLink(true);
      }
      asked = null;
    },
    standing(text) {
      // The keys to name where there is a keyboard; the touch keys' arrows and Esc speak for
      // themselves.
      say(document.body.classList.contains('touch') ? text : text + '. ' + keysHint);
    },
    replayEnded() {
      forgetTheLink();
      offerLink(false);
      say('');
    },
    replayRefused(reason) {
      forgetTheLink();
      say('This recording cannot be watched here: ' + reason + '.');
    },
    seed() {
      return new URL(window.location.href).searchParams.get('seed');
    },
  };
})();
