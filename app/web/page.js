// The page around the game: the canvas the program draws into, the settings in the address
// (?mute, ?visual-bell, ?screen-reader) and on the page, full screen, the touch keys, what the
// page says below the picture, and the game's lines in words for a screen reader. The program
// (vorna.js) finds all of it as Module.vornaPage.
'use strict';

(function () {
  const pictureWidth = 720;
  const pictureHeight = 400;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const status = document.getElementById('status');
  const mute = document.getElementById('mute');
  const visualBell = document.getElementById('visual-bell');
  const screenReader = document.getElementById('screen-reader');
  const stage = document.getElementById('stage');
  const transcript = document.getElementById('transcript');
  const told = document.getElementById('told');
  const alert = document.getElementById('alert');

  // The settings: from the address first, and kept there when changed on the page, so that a
  // reload or a link keeps them.
  const address = new URL(window.location.href);
  const settings = [[mute, 'mute'], [visualBell, 'visual-bell'], [screenReader, 'screen-reader']];
  settings.forEach(([box, name]) => {
    box.checked = address.searchParams.has(name);
    box.addEventListener('change', () => {
      if (box.checked) {
        address.searchParams.set(name, '');
      } else {
        address.searchParams.delete(name);
      }
      const search = address.searchParams.toString().replace(/=(&|$)/g, '$1');
      window.history.replaceState(null, '', search ? '?' + search : address.pathname);
      box.blur();
    });
  });

  // With the "Screen reader" setting the game tells in words what it shows: its lines go to a
  // log that screen readers read as it grows (the find, bankruptcy and the fatal report to a
  // region that interrupts), the canvas is hidden from them, and the game is an application
  // whose keys reach it rather than the screen reader's own browsing.
  const keptLines = 400;
  function listen() {
    const on = screenReader.checked;
    transcript.hidden = !on;
    document.body.classList.toggle('listening', on);
    canvas.setAttribute('aria-hidden', on ? 'true' : 'false');
    if (on) {
      stage.setAttribute('role', 'application');
      stage.setAttribute('aria-label', 'vorna: the game; F1 says its keys');
      stage.tabIndex = 0;
      stage.focus();
    } else {
      stage.removeAttribute('role');
      stage.removeAttribute('aria-label');
      stage.removeAttribute('tabindex');
    }
  }
  screenReader.addEventListener('change', listen);
  listen();
  function say(text, assertive) {
    const region = assertive ? alert : told;
    const line = document.createElement('p');
    line.textContent = text;
    region.appendChild(line);
    while (region.childElementCount > keptLines) {
      region.firstElementChild.remove();
    }
    transcript.scrollTop = transcript.scrollHeight;
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  const fullScreenButton = document.getElementById('full-screen');
  fullScreenButton.addEventListener('click', () => {
    toggleFullScreen();
    fullScreenButton.blur();
  });

  // The touch keys send the keyboard's own keys; they show on a touch screen until a real
  // keyboard is used.
  const touchKeys = document.getElementById('touch-keys');
  if (window.matchMedia('(pointer: coarse)').matches) {
    document.body.classList.add('touch');
  }
  window.addEventListener('touchstart', () => document.body.classList.add('touch'),
    { capture: true, passive: true });
  window.addEventListener('keydown', (event) => {
    if (event.isTrusted) {
      document.body.classList.remove('touch');
    }
  }, true);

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

  window.Module = {
    vornaPage: {
      // Copies a rectangle of the picture (RGBA bytes of the whole picture at `pointer` in the
      // program's memory) onto the canvas.
      draw(buffer, pointer, x, y, width, height) {
        const pixels = new Uint8ClampedArray(buffer, pointer, pictureWidth * pictureHeight * 4);
        const picture = new ImageData(pixels, pictureWidth, pictureHeight);
        context.putImageData(picture, 0, 0, x, y, width, height);
      },
      toggleFullScreen: toggleFullScreen,
      lineInput(typing) {
        document.body.classList.toggle('typing', typing);
      },
      gameOver(over) {
        status.textContent = over ? 'The game has ended. Press a key to play again.' : '';
      },
      muted: () => mute.checked,
      visualBell: () => visualBell.checked,
      screenReader: () => screenReader.checked,
      say: say,
    },
    onRuntimeInitialized() {
      status.textContent = '';
    },
    printErr(text) {
      console.error(text);
    },
  };
  window.addEventListener('error', () => {
    status.textContent = 'The game could not start in this browser.';
  });
})();
