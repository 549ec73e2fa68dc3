// The page around the game: the canvas the program draws into, laid out with the touch keys and
// the controls for the viewport at hand; the settings in the address and on the page; full
// screen; the keyboard shared between the game and the page's controls; the offline copy kept by
// the service worker; what the page says when the game cannot start; and, with the Screen reader
// setting, the game in words. The program (vorna.js) finds its side of it as Module.vornaPage.
'use strict';

(function () {
  const pictureWidth = 720;
  const pictureHeight = 400;
  const cellWidth = 9;
  const columns = 80;
  // The fewest device pixels across that show every dot: all nine columns of each cell, or the
  // eight that draw a glyph (the ninth repeats the eighth for line drawing, and is blank else).
  const everyDotWidth = pictureWidth;
  const glyphDotWidth = columns * (cellWidth - 1);

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const pictureCell = document.getElementById('picture');
  const problem = document.getElementById('problem');
  const status = document.getElementById('status');
  const controls = document.getElementById('controls');
  const touchKeys = document.getElementById('touch-keys');
  const fullScreenButton = document.getElementById('full-screen');
  const body = document.body;

  // The game's picture as the program last drew it, whole, so that the canvas can be drawn
  // again at another size.
  const whole = new ImageData(pictureWidth, pictureHeight);
  let glyphDots = false;

  function paint(x, y, width, height) {
    if (!glyphDots) {
      context.putImageData(whole, 0, 0, x, y, width, height);
      return;
    }
    // Eight dots a cell: the cells the rectangle touches, each without its ninth column.
    const first = Math.floor(x / cellWidth);
    const last = Math.ceil((x + width) / cellWidth);
    const out = new ImageData((last - first) * (cellWidth - 1), height);
    const from = new Uint32Array(whole.data.buffer);
    const to = new Uint32Array(out.data.buffer);
    for (let row = 0; row < height; ++row) {
      let at = (y + row) * pictureWidth + first * cellWidth;
      let put = row * out.width;
      for (let cell = first; cell < last; ++cell, at += cellWidth, put += cellWidth - 1) {
        to.set(from.subarray(at, at + cellWidth - 1), put);
      }
    }
    context.putImageData(out, first * (cellWidth - 1), y);
  }

  // ---- The layout ----

  const minimumKey = 44;

  function keySizeFor(width, height) {
    const size = Math.floor(Math.min(width, height) * 0.13 / 2) * 2;
    return Math.max(minimumKey, Math.min(64, size));
  }

  // The arrangements worth trying, the most comfortable first.
  function arrangements(touch, landscape) {
    if (!touch) {
      return ['aside', 'below'];
    }
    return landscape ? ['sides', 'side', 'below'] : ['below', 'side'];
  }

  // Sizes the canvas to the largest 4:3 box of whole device pixels that its cell holds.
  function fitPicture() {
    canvas.style.width = '0';
    canvas.style.height = '0';
    const cell = pictureCell.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const across = Math.max(0, Math.floor(Math.min(cell.width, cell.height * 4 / 3) * ratio));
    const down = Math.floor(across * 3 / 4);
    canvas.style.width = across / ratio + 'px';
    canvas.style.height = down / ratio + 'px';
    return { across, width: across / ratio, height: down / ratio };
  }

  // Whether every key and control shown lies inside the viewport and off the picture.
  function everythingFits(width, height) {
    const picture = canvas.getBoundingClientRect();
    const shown = touchKeys.querySelectorAll('button');
    for (const element of [...shown, ...controls.children]) {
      const box = element.getBoundingClientRect();
      if (box.width === 0 && box.height === 0) {
        continue;
      }
      if (box.left < -0.5 || box.top < -0.5 || box.right > width + 0.5 ||
          box.bottom > height + 0.5) {
        return false;
      }
      if (box.left < picture.right && picture.left < box.right && box.top < picture.bottom &&
          picture.top < box.bottom) {
        return false;
      }
    }
    return document.documentElement.scrollWidth <= width &&
           document.documentElement.scrollHeight <= height;
  }

  function arrange(layout, key) {
    body.dataset.layout = layout;
    body.style.setProperty('--key', key + 'px');
    body.style.setProperty('--dial-columns', layout === 'below' ? '6' : '3');
    return fitPicture();
  }

  // Tries the arrangements and key sizes: with touch keys, the first arrangement, with the
  // largest keys, that gives the picture 95 % of the width in portrait or 75 % of the height in
  // landscape; otherwise (and without touch keys) the one that gives the largest picture.
  function layOut() {
    const width = document.documentElement.clientWidth;
    const height = document.documentElement.clientHeight;
    const touch = body.classList.contains('touch');
    const landscape = width > height;
    const keySizes = touch ? [...new Set([keySizeFor(width, height), minimumKey])] : [minimumKey];
    let best = null;
    choosing:
    for (const key of keySizes) {
      for (const layout of arrangements(touch, landscape)) {
        const picture = arrange(layout, key);
        if (!everythingFits(width, height)) {
          continue;
        }
        const roomy = landscape ? picture.height >= 0.75 * height : picture.width >= 0.95 * width;
        if (touch && roomy) {
          best = { layout, key };
          break choosing;
        }
        if (best === null || picture.width > best.width) {
          best = { layout, key, width: picture.width };
        }
      }
    }
    best = best || { layout: arrangements(touch, landscape)[0], key: minimumKey };
    const picture = arrange(best.layout, best.key);
    showPictureAt(picture.across);
    controlsSize = sizeOf(controls);
  }

  // Below every dot column's own device pixel, nearest neighbour drops columns: the picture
  // then shows the glyphs' eight dots a cell where they fit, or is averaged where not even they do.
  function showPictureAt(across) {
    const eight = across < everyDotWidth && across >= glyphDotWidth;
    canvas.classList.toggle('smooth', across < glyphDotWidth);
    if (eight !== glyphDots) {
      glyphDots = eight;
      canvas.width = eight ? glyphDotWidth : pictureWidth;
      paint(0, 0, pictureWidth, pictureHeight);
    }
  }

  let controlsSize = '';
  function sizeOf(element) {
    return element.offsetWidth + 'x' + element.offsetHeight;
  }
  // The controls' own content can grow (what the page says, controls added): the layout follows.
  new ResizeObserver(() => {
    if (sizeOf(controls) !== controlsSize) {
      layOut();
    }
  }).observe(controls);
  window.addEventListener('resize', layOut);

  function setTouch(touch) {
    if (body.classList.contains('touch') !== touch) {
      body.classList.toggle('touch', touch);
      layOut();
    }
  }

  // ---- The settings, kept in the address so that a reload or a link keeps them ----

  const address = new URL(window.location.href);
  function keepInAddress(name, on) {
    if (on) {
      address.searchParams.set(name, '');
    } else {
      address.searchParams.delete(name);
    }
    const search = address.searchParams.toString().replace(/=(&|$)/g, '$1');
    window.history.replaceState(null, '', (search ? '?' + search : address.pathname) +
                                          address.hash);
  }
  const settings = {};
  document.querySelectorAll('input[data-setting]').forEach((box) => {
    const name = box.dataset.setting;
    settings[name] = box;
    box.checked = address.searchParams.has(name);
    box.addEventListener('change', () => {
      keepInAddress(name, box.checked);
      afterControl();
    });
  });

  // ---- The game in words, with the Screen reader setting: its lines go to a log that screen
  // readers say as it grows (what interrupts, the find, bankruptcy and the fatal report, to a
  // region of its own), the canvas is hidden from them, and the picture's place is an
  // application whose keys reach the game rather than the screen reader's own browsing ----

  const transcript = document.getElementById('transcript');
  const told = document.getElementById('told');
  const interrupting = document.getElementById('alert');
  const keptLines = 400;
  function listening() {
    return settings['screen-reader'].checked;
  }
  function listen() {
    const on = listening();
    transcript.hidden = !on;
    canvas.setAttribute('aria-hidden', on ? 'true' : 'false');
    canvas.tabIndex = on ? -1 : 0;
    if (on) {
      pictureCell.setAttribute('role', 'application');
      pictureCell.setAttribute('aria-label', 'The game, in words as it goes; F1 says its keys.');
      pictureCell.tabIndex = 0;
    } else {
      pictureCell.removeAttribute('role');
      pictureCell.removeAttribute('aria-label');
      pictureCell.removeAttribute('tabindex');
    }
  }
  function tell(text, assertive) {
    const region = assertive ? interrupting : told;
    const line = document.createElement('p');
    line.textContent = text;
    region.appendChild(line);
    while (region.childElementCount > keptLines) {
      region.firstElementChild.remove();
    }
  }
  settings['screen-reader'].addEventListener('change', () => {
    listen();
    focusGame();
  });
  listen();

  // ---- The keyboard: the game's, except while one of the page's controls has the focus ----

  function focusGame() {
    (listening() ? pictureCell : canvas).focus({ preventScroll: true });
  }
  function firstControl() {
    return controls.querySelector('input, button, select, a[href], [tabindex="0"]');
  }
  const listeningSetting = document.getElementById('listening');
  function onControls() {
    return controls.contains(document.activeElement) ||
           listeningSetting.contains(document.activeElement);
  }
  // A control used with a pointer gives the keys back to the game; one used from the keyboard
  // keeps the focus, so that Tab goes on to the next.
  let pointerOnControls = false;
  controls.addEventListener('pointerdown', () => {
    pointerOnControls = true;
  });
  function afterControl() {
    if (pointerOnControls) {
      pointerOnControls = false;
      focusGame();
    }
  }
  pictureCell.addEventListener('pointerdown', focusGame);

  // Alt pressed and let go alone gives the PC no key: it is the page's way from the game to its
  // controls, and back. Esc on a control goes back to the game too.
  let altAlone = false;
  // When full screen was left, for the browsers that leave it before they pass its Esc on.
  let leftFullScreenAt = -Infinity;
  const fullScreenEscMs = 250;
  window.addEventListener('keydown', (event) => {
    if (!event.isTrusted) {
      return;
    }
    setTouch(false);
    pointerOnControls = false;
    altAlone = event.key === 'Alt' && !event.ctrlKey && !event.shiftKey && !event.metaKey;
    if (event.key === 'Escape' && (document.fullscreenElement ||
                                   performance.now() - leftFullScreenAt < fullScreenEscMs)) {
      // The browser's own way out of full screen: never the game's Esc.
      event.stopImmediatePropagation();
      event.preventDefault();
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
      }
      return;
    }
    if (onControls()) {
      // The control's key (Tab, Space, Enter), not the game's.
      event.stopImmediatePropagation();
      if (event.key === 'Escape') {
        event.preventDefault();
        focusGame();
      }
    }
  }, true);
  window.addEventListener('keyup', (event) => {
    if (event.isTrusted && event.key === 'Alt' && altAlone) {
      altAlone = false;
      // Also keeps a browser from opening its menu bar.
      event.preventDefault();
      if (onControls()) {
        focusGame();
      } else {
        const control = firstControl();
        if (control) {
          control.focus();
        }
      }
    }
  }, true);

  // ---- Full screen ----

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  fullScreenButton.addEventListener('click', () => {
    toggleFullScreen();
    afterControl();
  });
  document.addEventListener('fullscreenchange', () => {
    const full = document.fullscreenElement !== null;
    if (!full) {
      leftFullScreenAt = performance.now();
    }
    fullScreenButton.setAttribute('aria-pressed', full ? 'true' : 'false');
    layOut();
  });

  // ---- The touch keys: the keyboard's own keys, shown on a touch screen until a real keyboard
  // is used ----

  if (window.matchMedia('(pointer: coarse)').matches) {
    body.classList.add('touch');
  }
  window.addEventListener('touchstart', () => setTouch(true), { capture: true, passive: true });

  function sendKey(button) {
    const key = button.dataset.key;
    window.dispatchEvent(new KeyboardEvent('keydown', {
      key: key,
      code: button.dataset.code || key,
      bubbles: true,
      cancelable: true,
    }));
  }

  // An arrow held down repeats as a keyboard's does; the timers run only while it is held.
  const repeatDelayMs = 400;
  const repeatEveryMs = 60;
  let held = null;
  function release() {
    if (held !== null) {
      clearTimeout(held.timer);
      held.button.classList.remove('held');
      held = null;
    }
  }
  function repeat() {
    sendKey(held.button);
    held.timer = setTimeout(repeat, repeatEveryMs);
  }
  touchKeys.addEventListener('pointerdown', (event) => {
    const button = event.target.closest('button');
    if (!button) {
      return;
    }
    event.preventDefault();
    release();
    sendKey(button);
    if (button.dataset.key.startsWith('Arrow')) {
      held = { button: button, timer: setTimeout(repeat, repeatDelayMs) };
      button.classList.add('held');
    }
  });
  ['pointerup', 'pointercancel', 'pointerleave'].forEach((type) => {
    touchKeys.addEventListener(type, release);
  });
  touchKeys.addEventListener('contextmenu', (event) => event.preventDefault());

  // ---- What the page says ----

  function say(text) {
    status.textContent = text;
  }

  // The game cannot run: the picture's place says why, and what to do.
  function cannotStart() {
    if (!problem.hidden) {
      return;
    }
    say('');
    if (window.location.protocol === 'file:') {
      problem.innerHTML = 'This browser does not run the game from a folder on disk. ' +
        'Serve the folder and open its address instead: in the folder, run ' +
        '<code>python3 -m http.server</code> and open <code>http://127.0.0.1:8000/</code>; ' +
        'or, in the game\'s source, run <code>./play --web</code>.';
    } else {
      problem.textContent = 'The game could not start in this browser.';
    }
    canvas.hidden = true;
    problem.hidden = false;
  }
  // An error thrown, or a script that did not load (which only a listener that captures sees).
  window.addEventListener('error', (event) => {
    if (!(event.target instanceof Element) || event.target.tagName === 'SCRIPT') {
      cannotStart();
    }
  }, true);

  // ---- The offline copy: the service worker keeps this version's files; a newer version it
  // finds is taken at once while no key has been played, else at the next visit ----

  let played = false;
  window.addEventListener('keydown', () => { played = true; }, { capture: true, once: true });
  window.addEventListener('pointerdown', () => { played = true; }, { capture: true, once: true });
  let taking = false;
  function takeNewVersion(registration) {
    const waiting = registration.waiting;
    if (!waiting || !navigator.serviceWorker.controller || taking) {
      return;
    }
    taking = true;
    navigator.serviceWorker.addEventListener('controllerchange', () => window.location.reload());
    waiting.postMessage('take-over');
  }
  function watch(registration, worker) {
    if (worker) {
      worker.addEventListener('statechange', () => {
        if (worker.state === 'installed' && !played) {
          takeNewVersion(registration);
        }
      });
    }
  }
  if ('serviceWorker' in navigator && window.location.protocol.startsWith('http')) {
    navigator.serviceWorker.register('service-worker.js', { updateViaCache: 'none' })
      .then((registration) => {
        takeNewVersion(registration);
        watch(registration, registration.installing);
        registration.addEventListener('updatefound', () => {
          watch(registration, registration.installing);
        });
      })
      .catch(() => {});
  }

  window.Module = {
    vornaPage: {
      // Copies a rectangle of the picture (RGBA bytes of the whole picture at `pointer` in the
      // program's memory) onto the canvas.
      draw(buffer, pointer, x, y, width, height) {
        const pixels = new Uint8ClampedArray(buffer, pointer, pictureWidth * pictureHeight * 4);
        for (let row = y; row < y + height; ++row) {
          const from = (row * pictureWidth + x) * 4;
          whole.data.set(pixels.subarray(from, from + width * 4), from);
        }
        paint(x, y, width, height);
      },
      toggleFullScreen: toggleFullScreen,
      lineInput(typing) {
        body.classList.toggle('typing', typing);
        layOut();
      },
      gameOver(over) {
        say(over ? 'Game over. Press a key to play again.' : '');
      },
      muted: () => settings.mute.checked,
      visualBell: () => settings['visual-bell'].checked,
      screenReader: listening,
      say: tell,
    },
    onRuntimeInitialized() {
      say('');
    },
    onAbort: cannotStart,
    printErr(text) {
      console.error(text);
    },
  };

  layOut();
})();
