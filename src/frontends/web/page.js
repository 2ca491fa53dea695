// The page's side of the browser card: builds the game window and its dialogs from the game's own
// description, turns keys, clicks, taps, timers and the page's focus into calls of the game
// (the _tv_ functions of main.cpp) and carries out what the game asks (pagelibrary.js). No rule of
// the game is here: what a key does, what a box says and when it shows are the game's.
var tilvaroPage = (function () {
  'use strict';

  const ARROWS = { ArrowLeft: 0, ArrowUp: 1, ArrowRight: 2, ArrowDown: 3 };
  const ANSWER = { ok: 0, yes: 1, no: 2 };
  // The platform's own button captions, as a system message box has them.
  const BUTTONS = { ok: 'OK', yes: '&Yes', no: '&No' };

  let layout = null;
  let boardCanvas = null;
  let boardContext = null;
  let boardWidth = 0;
  let boardHeight = 0;
  let gameWindow = null;
  let statusPanels = [];
  const menuItems = new Map();
  let menuBar = null;
  let openMenu = null;
  let timer = null;
  let beat = null;
  let paintDue = false;
  let started = false;
  let ended = false;
  let active = true;
  let pageFocused = true;
  let greeting = null;
  let greetingTexts = null;
  let thumbnail = null;
  const dialogs = [];
  let audio = null;
  const sounds = new Map();

  function element(tag, className, parent) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (parent) parent.appendChild(e);
    return e;
  }

  // A caption's runs ([text, underlined]), the access key underlined.
  function caption(parent, runs) {
    for (const run of runs) {
      if (run[1]) element('u', null, parent).textContent = run[0];
      else parent.appendChild(document.createTextNode(run[0]));
    }
    return parent;
  }

  // A caption written with "&" for its access key (the platform's button captions).
  function marked(text) {
    const runs = [];
    for (let i = 0; i < text.length; ++i) {
      if (text[i] === '&' && i + 1 < text.length) runs.push([text[++i], true]);
      else runs.push([text[i], false]);
    }
    return runs;
  }

  function plainText(runs) {
    return runs.map((run) => run[0]).join('');
  }

  // ---- The game window ------------------------------------------------------------------------

  function buildWindow() {
    document.title = layout.title;
    gameWindow = element('div', 'game-window', document.getElementById('tilvaro'));
    gameWindow.setAttribute('role', 'application');
    gameWindow.setAttribute('aria-label', layout.title);
    buildMenus();
    const board = element('div', 'board', gameWindow);
    boardCanvas = element('canvas', null, board);
    boardCanvas.id = 'board';
    // The board is written with putImageData alone, a frame every 3 ms while a slide runs.
    // willReadFrequently asks for a canvas in plain memory, drawn by the CPU. WebKitGTK otherwise
    // draws a canvas through OpenGL, and where that is Mesa's software renderer (no GPU) each put
    // waited for the frame being drawn, which slowed slides to two to five times their pace, and the
    // web process's heap was now and then corrupted on that path (WebKitGTK 2.50).
    boardContext = boardCanvas.getContext('2d', { alpha: false, willReadFrequently: true });
    boardCanvas.addEventListener('pointerdown', boardPressed);
    const status = element('div', 'status-bar', gameWindow);
    status.style.height = layout.statusBarHeight + 'px';
    statusPanels = layout.panelWidths.map((width) => {
      const panel = element('div', 'status-panel', status);
      panel.style.width = panel.style.minWidth = width + 'px';
      return panel;
    });
    boardSize(layout.clientWidth, layout.clientHeight - layout.statusBarHeight);
    boardContext.fillStyle = layout.boardColour;
    boardContext.fillRect(0, 0, boardWidth, boardHeight);
  }

  function buildMenus() {
    menuBar = element('div', 'menu-bar', gameWindow);
    menuBar.setAttribute('role', 'menubar');
    layout.menus.forEach((menu, index) => {
      const title = caption(element('button', 'menu-title', menuBar), menu.label);
      title.type = 'button';
      title.tabIndex = -1;
      title.setAttribute('aria-haspopup', 'true');
      const list = element('div', 'menu-list', menuBar);
      list.setAttribute('role', 'menu');
      list.hidden = true;
      const entry = { title, list, menu, items: [] };
      for (const item of menu.entries) {
        if (item.separator) {
          element('div', 'menu-separator', list).setAttribute('role', 'separator');
          continue;
        }
        const row = element('button', 'menu-item', list);
        row.type = 'button';
        row.tabIndex = -1;
        row.setAttribute('role', item.checkable ? 'menuitemcheckbox' : 'menuitem');
        element('span', 'menu-check', row);
        caption(element('span', 'menu-label', row), item.label);
        element('span', 'menu-accelerator', row).textContent = item.functionKey ? 'F' + item.functionKey : '';
        const state = { row, item, enabled: true, checked: false };
        row.addEventListener('click', (event) => {
          event.stopPropagation();
          chooseItem(state);
        });
        row.addEventListener('pointerenter', () => row.focus());
        entry.items.push(state);
        menuItems.set(item.command, state);
      }
      title.addEventListener('click', (event) => {
        event.stopPropagation();
        if (openMenu === entry) closeMenu();
        else showMenu(index, false);
      });
      title.addEventListener('pointerenter', () => {
        if (openMenu && openMenu !== entry) showMenu(index, false);
      });
      menuBar.menus = menuBar.menus || [];
      menuBar.menus.push(entry);
    });
    document.addEventListener('pointerdown', (event) => {
      if (openMenu && !menuBar.contains(event.target)) closeMenu();
    });
  }

  function showMenu(index, fromKeyboard) {
    closeMenu();
    const entry = menuBar.menus[index];
    openMenu = entry;
    entry.title.classList.add('open');
    entry.list.hidden = false;
    const first = entry.items.find((state) => state.enabled);
    if (fromKeyboard && first) first.row.focus();
    else entry.title.focus();
  }

  function closeMenu() {
    if (!openMenu) return;
    openMenu.title.classList.remove('open');
    openMenu.list.hidden = true;
    openMenu = null;
    if (gameWindow) gameWindow.focus();
  }

  function chooseItem(state) {
    if (!state.enabled) return;
    closeMenu();
    call(() => Module._tv_command(state.item.command));
  }

  function menuKey(event) {
    const index = menuBar.menus.indexOf(openMenu);
    const enabled = openMenu.items.filter((state) => state.enabled);
    const at = enabled.findIndex((state) => state.row === document.activeElement);
    const key = event.key;
    if (key === 'Escape' || key === 'Alt' || key === 'F10') closeMenu();
    else if (key === 'ArrowDown' && enabled.length) enabled[(at + 1) % enabled.length].row.focus();
    else if (key === 'ArrowUp' && enabled.length) enabled[(at - 1 + enabled.length) % enabled.length].row.focus();
    else if (key === 'ArrowRight') showMenu((index + 1) % menuBar.menus.length, true);
    else if (key === 'ArrowLeft') showMenu((index - 1 + menuBar.menus.length) % menuBar.menus.length, true);
    else if (key === 'Enter' || key === ' ') {
      if (at >= 0) chooseItem(enabled[at]);
    } else {
      const chosen = openMenu.items.find((state) => state.item.key && state.item.key === key.toLowerCase());
      if (chosen) chooseItem(chosen);
      else return false;
    }
    return true;
  }

  function boardSize(width, height) {
    boardWidth = width;
    boardHeight = height;
    boardCanvas.width = width;
    boardCanvas.height = height;
    fitToViewport();
  }

  // One picture pixel to one CSS pixel, unless the board is wider or taller than the page: then the
  // whole board is scaled down smoothly, never cropped. Scaled up by the screen's pixel ratio, the
  // pixels stay sharp.
  function fitToViewport() {
    if (!boardCanvas || !boardWidth || !boardHeight) return;
    const chrome = menuBar.offsetHeight + layout.statusBarHeight;
    const room = document.documentElement.clientWidth;
    const roomHeight = document.documentElement.clientHeight - chrome;
    const scale = Math.min(1, room / boardWidth, roomHeight / boardHeight);
    const width = Math.max(1, Math.floor(boardWidth * scale));
    const height = Math.max(1, Math.floor(boardHeight * scale));
    boardCanvas.style.width = width + 'px';
    boardCanvas.style.height = height + 'px';
    gameWindow.style.width = width + 'px';
    const devicePixels = scale * (window.devicePixelRatio || 1);
    boardCanvas.style.imageRendering = devicePixels >= 1 ? 'pixelated' : 'auto';
  }

  // The game's frame seen in place in the program's memory, and only the rectangle asked for put
  // onto the canvas: a slide's frame neither allocates nor copies in the page. The view is made again
  // when the frame moves or the memory grows (which detaches the old buffer).
  let frameImage = null;

  function boardPut(heap, frame, frameWidth, frameHeight, x, y, width, height) {
    if (!frameImage || frameImage.data.buffer !== heap.buffer || frameImage.data.byteOffset !== frame ||
        frameImage.width !== frameWidth || frameImage.height !== frameHeight) {
      const pixels = new Uint8ClampedArray(heap.buffer, frame, frameWidth * frameHeight * 4);
      frameImage = new ImageData(pixels, frameWidth, frameHeight);
    }
    boardContext.putImageData(frameImage, 0, 0, x, y, width, height);
  }

  function invalidateBoard() {
    if (paintDue) return;
    paintDue = true;
    setTimeout(() => {
      paintDue = false;
      if (!ended) call(() => Module._tv_paint_board());
    }, 0);
  }

  function boardPressed(event) {
    if (ended || dialogs.length || !started) return;
    event.preventDefault();
    closeMenu();
    gameWindow.focus();
    const r = boardCanvas.getBoundingClientRect();
    const x = Math.floor(((event.clientX - r.left) * boardWidth) / r.width);
    const y = Math.floor(((event.clientY - r.top) * boardHeight) / r.height);
    call(() => Module._tv_mouse(x, y));
  }

  // ---- Keys -----------------------------------------------------------------------------------

  function keyDown(event) {
    unlockAudio();
    if (ended) return;
    if (dialogs.length) {
      dialogKey(dialogs[dialogs.length - 1], event);
      return;
    }
    if (openMenu) {
      if (menuKey(event)) event.preventDefault();
      return;
    }
    if (event.altKey && !event.ctrlKey && event.key.length === 1) {
      const index = menuBar.menus.findIndex((entry) => entry.menu.key === event.key.toLowerCase());
      if (index >= 0) {
        event.preventDefault();
        showMenu(index, true);
      }
      return;
    }
    if (event.key === 'F10') {
      event.preventDefault();
      showMenu(0, true);
      return;
    }
    if (!started || event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.key in ARROWS) {
      event.preventDefault();
      // The event's time stamp and the game's clock share the page's time origin.
      const pressed = Math.floor(event.timeStamp) >>> 0 || 1;
      call(() => Module._tv_key(ARROWS[event.key], pressed, event.repeat ? 1 : 0));
      return;
    }
    const f = /^F([0-9]+)$/.exec(event.key);
    if (f) {
      for (const state of menuItems.values()) {
        if (state.item.functionKey === Number(f[1])) {
          event.preventDefault();
          if (state.enabled) call(() => Module._tv_command(state.item.command));
          return;
        }
      }
    }
  }

  // ---- Dialogs ---------------------------------------------------------------------------------

  // A dialog in the page: it keeps the game window from input and the focus inside it while it is
  // up. onKey handles Return and Escape as the desktop's dialog would.
  function openDialog(title, className, onKey) {
    closeMenu();
    const overlay = element('div', 'overlay', document.body);
    const box = element('div', 'dialog ' + className, overlay);
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    const bar = element('div', 'title-bar', box);
    bar.textContent = title;
    box.setAttribute('aria-label', title);
    const body = element('div', 'dialog-body', box);
    const dialog = { overlay, box, body, onKey, defaultButton: null };
    dialogs.push(dialog);
    updateFocus();
    return dialog;
  }

  function closeDialog(dialog) {
    const at = dialogs.indexOf(dialog);
    if (at < 0) return;
    dialogs.splice(at, 1);
    dialog.overlay.remove();
    const top = dialogs[dialogs.length - 1];
    if (top) focusFirst(top);
    else if (gameWindow) gameWindow.focus();
    updateFocus();
  }

  function focusable(dialog) {
    return Array.from(dialog.box.querySelectorAll('button, a[href]'));
  }

  function focusFirst(dialog) {
    (dialog.defaultButton || focusable(dialog)[0] || dialog.box).focus();
  }

  function button(dialog, parent, text, onClick, isDefault) {
    const b = caption(element('button', 'push-button', parent), marked(text));
    b.type = 'button';
    b.accessKey = '';
    b.dataset.key = (marked(text).find((run) => run[1]) || [''])[0].toLowerCase();
    b.addEventListener('click', onClick);
    if (isDefault) {
      b.classList.add('default');
      dialog.defaultButton = b;
    }
    return b;
  }

  function dialogKey(dialog, event) {
    if (event.key === 'Tab') {
      // The focus goes round the dialog's own controls and never leaves it.
      event.preventDefault();
      const controls = focusable(dialog);
      if (!controls.length) return;
      const at = controls.indexOf(document.activeElement);
      const next = event.shiftKey ? (at <= 0 ? controls.length - 1 : at - 1) : (at + 1) % controls.length;
      controls[next].focus();
      return;
    }
    if (event.key === 'Enter') {
      event.preventDefault();
      const focused = document.activeElement;
      if (focused && dialog.box.contains(focused) && focused.tagName === 'A') focused.click();
      else if (focused && dialog.box.contains(focused) && focused.tagName === 'BUTTON') focused.click();
      else if (dialog.defaultButton) dialog.defaultButton.click();
      return;
    }
    if (event.key === 'Escape') {
      event.preventDefault();
      dialog.onKey('Escape');
      return;
    }
    if (event.key === ' ' || event.key.startsWith('Arrow') || /^F[0-9]+$/.test(event.key)) {
      if (event.key !== ' ') event.preventDefault();
      return;
    }
    if (event.key.length === 1 && !event.ctrlKey && !event.metaKey) {
      const b = focusable(dialog).find((control) => control.dataset.key === event.key.toLowerCase());
      if (b) {
        event.preventDefault();
        b.click();
      }
    }
  }

  function showMessage(message) {
    let dialog = null;
    const answer = (which) => {
      closeDialog(dialog);
      if (message.answered) call(() => Module._tv_answer(ANSWER[which]));
    };
    // Escape is No in a question, and OK where OK is all there is.
    dialog = openDialog(message.title, 'message-box', () => answer(message.yesNo ? 'no' : 'ok'));
    dialog.box.setAttribute('role', message.icon === 'error' ? 'alertdialog' : 'dialog');
    const row = element('div', 'message-row', dialog.body);
    element('div', 'message-icon icon-' + message.icon, row).setAttribute('aria-hidden', 'true');
    const text = element('div', 'message-text', row);
    text.textContent = message.text;
    const buttons = element('div', 'button-row', dialog.body);
    if (message.yesNo) {
      button(dialog, buttons, BUTTONS.yes, () => answer('yes'), true);
      button(dialog, buttons, BUTTONS.no, () => answer('no'), false);
    } else {
      button(dialog, buttons, BUTTONS.ok, () => answer('ok'), true);
    }
    focusFirst(dialog);
  }

  function panel(parent) {
    return element('div', 'etched', parent);
  }

  function label(parent, text, bold) {
    const l = element('div', bold ? 'label bold' : 'label', parent);
    l.textContent = text;
    return l;
  }

  function link(parent, text, address) {
    const a = element('a', 'link', parent);
    a.textContent = text;
    a.href = address;
    a.target = '_blank';
    a.rel = 'noopener noreferrer';
    return a;
  }

  function fillGreetingTexts() {
    if (!greeting || !greetingTexts) return;
    for (const field of Object.keys(greetingTexts)) {
      const target = greeting.fields[field];
      target.textContent = '';
      caption(target, greetingTexts[field]);
    }
  }

  function showGreeting() {
    if (greeting && dialogs.includes(greeting)) return;
    const g = layout.greeting;
    greeting = openDialog(g.title, 'greeting', () => closeDialog(greeting));
    greeting.box.style.width = g.width + 'px';
    const cardPanel = panel(greeting.body);
    cardPanel.classList.add('card-texts');
    element('div', 'greeting-icon', cardPanel).setAttribute('aria-hidden', 'true');
    const grid = element('div', 'card-grid', cardPanel);
    label(grid, g.from, true);
    const sender = element('div', 'card-text sender', grid);
    label(grid, g.to, true);
    const recipient = element('div', 'card-text recipient', grid);
    label(cardPanel, g.message, true).classList.add('message-label');
    const message = element('div', 'card-text message', cardPanel);
    greeting.fields = { sender, recipient, message };
    const order = panel(greeting.body);
    label(order, g.orderLine);
    link(order, g.linkText, g.linkAddress);
    const howTo = panel(greeting.body);
    label(howTo, g.howToPlay, true);
    label(howTo, g.scrambleKey).classList.add('indented');
    label(howTo, g.arrowKeys).classList.add('indented');
    const start = button(greeting, greeting.body, g.startButton, () => closeDialog(greeting), true);
    start.classList.add('wide');
    fillGreetingTexts();
    focusFirst(greeting);
  }

  function showAbout() {
    const a = layout.about;
    let about = null;
    about = openDialog(a.title, 'about', () => closeDialog(about));
    about.box.style.width = a.width + 'px';
    const p = panel(about.body);
    label(p, a.product, true);
    label(p, a.version);
    label(p, a.rights);
    link(p, a.linkText, a.linkAddress);
    label(p, a.jpegNotice).classList.add('notice');
    const buttons = element('div', 'button-row', about.body);
    button(about, buttons, a.okButton, () => closeDialog(about), true);
    focusFirst(about);
  }

  // ---- The thumbnail ---------------------------------------------------------------------------

  function showThumbnail(show, rgba, width, height) {
    if (show && !thumbnail) {
      const t = layout.thumbnail;
      thumbnail = element('div', 'thumbnail', document.body);
      thumbnail.setAttribute('role', 'complementary');
      thumbnail.setAttribute('aria-label', t.title);
      const bar = element('div', 'title-bar', thumbnail);
      element('span', null, bar).textContent = t.title;
      const close = element('button', 'close-box', bar);
      close.type = 'button';
      close.tabIndex = -1;
      close.setAttribute('aria-label', '×');
      close.textContent = '×';
      close.addEventListener('click', () => {
        hideThumbnail();
        call(() => Module._tv_thumbnail_closed());
      });
      thumbnail.canvas = element('canvas', null, thumbnail);
      thumbnail.style.minWidth = t.width + 'px';
      thumbnail.style.minHeight = t.height + 'px';
    }
    if (!thumbnail) return;
    const canvas = thumbnail.canvas;
    canvas.width = rgba ? width : 0;
    canvas.height = rgba ? height : 0;
    if (rgba) canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
  }

  function hideThumbnail() {
    if (thumbnail) thumbnail.remove();
    thumbnail = null;
  }

  // ---- Ending ----------------------------------------------------------------------------------

  function closeWindow() {
    // The game asks from within its own calls: the close comes once they have returned.
    setTimeout(() => {
      if (ended) return;
      let closed = false;
      call(() => {
        closed = Module._tv_close() !== 0;
      });
      if (closed) end();
    }, 0);
  }

  function end() {
    ended = true;
    setTimer(false);
    if (beat !== null) clearTimeout(beat);
    hideThumbnail();
    while (dialogs.length) closeDialog(dialogs[0]);
    gameWindow.remove();
    document.body.classList.add('ended');
    window.close();
  }

  // ---- Time and focus --------------------------------------------------------------------------

  function setTimer(running, milliseconds) {
    if (timer !== null) clearInterval(timer);
    timer = null;
    if (running && !ended) timer = setInterval(() => call(() => Module._tv_timer()), milliseconds);
  }

  // The game asks for its next beat from within a beat. A timeout set from a timeout's callback is
  // nested, and browsers hold the fifth nested timeout and every later one to at least 4 ms: a
  // slide's 3 ms beats, and those of the slides queued behind it, would come every 4 ms. So the
  // timeout only posts a message, and the beat runs in the message's own task, whose timeouts are
  // not nested; a beat due at once is posted straight away. A request not yet run is replaced: its
  // timeout is cleared, and a message already on its way carries a number that is no longer wanted.
  const beatChannel = new MessageChannel();
  let beatWanted = 0;
  beatChannel.port1.onmessage = (event) => {
    if (event.data !== beatWanted || ended) return;
    call(() => Module._tv_beat());
  };

  function requestBeat(delay) {
    if (beat !== null) clearTimeout(beat);
    beat = null;
    const wanted = ++beatWanted;
    const post = () => {
      beat = null;
      beatChannel.port2.postMessage(wanted);
    };
    if (delay > 0) beat = setTimeout(post, delay);
    else post();
  }

  // The game window is active while the page is shown and focused and no dialog is over it, as a
  // desktop window is while it holds the activation: the clock runs only then.
  // The page holds the focus from its start if the browser says so, from its window's focus event,
  // and from any key or touch of the person, which only a page they are using receives.
  function updateFocus(event) {
    if (event && event.type === 'blur') pageFocused = false;
    else if (event && event.type !== 'visibilitychange') pageFocused = true;
    queueMicrotask(() => {
      if (!started || ended) return;
      const now = !document.hidden && pageFocused && dialogs.length === 0;
      if (now === active) return;
      active = now;
      call(() => Module._tv_focus(now ? 1 : 0));
    });
  }

  // ---- Pictures and sounds ---------------------------------------------------------------------

  function base64Bytes(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The picture's pixels as the file holds them: no colour management, no premultiplied alpha.
  async function decodePicture(bytes, type) {
    const blob = new Blob([bytes], { type });
    let source = null;
    if (typeof createImageBitmap === 'function') {
      try {
        source = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      } catch (e) {
        return null;
      }
    } else {
      // Older engines decode through an image element, from the page's own memory.
      source = await new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve(image);
        image.onerror = () => resolve(null);
        image.src = URL.createObjectURL(blob);
      });
    }
    if (!source || !source.width || !source.height) return null;
    const canvas = document.createElement('canvas');
    canvas.width = source.width;
    canvas.height = source.height;
    // Read back at once: a canvas kept in the page's own memory draws and gives its pixels fastest.
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(source, 0, 0);
    if (source.close) source.close();
    return { rgba: context.getImageData(0, 0, canvas.width, canvas.height).data, width: canvas.width, height: canvas.height };
  }

  // The pixels go straight into the game's picture; memory the game may grow is looked up after the
  // call that sizes it.
  function handOver(which, decoded) {
    const at = decoded ? Module._tv_decoded_pixels(which, decoded.width, decoded.height) : 0;
    if (at) HEAPU8.set(decoded.rgba, at);
    Module._tv_decoded(which, at ? 1 : 0);
  }

  // The card's picture as the browser gave it, for the game's second reading of it.
  let decodedPicture = null;

  function drawNumbers(numbers, width, height) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d', { alpha: false });
    context.font = numbers.fontPixels + 'px "' + numbers.font + '", "Liberation Sans", Arimo, Helvetica, sans-serif';
    context.textBaseline = 'top';
    for (const square of numbers.squares) {
      context.fillStyle = square.colour;
      context.fillRect(square.left, square.top, square.width, square.height);
      const metrics = context.measureText(square.text);
      const textHeight = metrics.fontBoundingBoxAscent !== undefined
        ? metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent : numbers.fontPixels * 1.15;
      context.fillStyle = numbers.fontColour;
      context.fillText(square.text, square.left + Math.floor((square.width - metrics.width) / 2),
        square.top + Math.floor((square.height - textHeight) / 2));
    }
    return context.getImageData(0, 0, width, height).data;
  }

  // Audio may only start on a gesture of the recipient's.
  function unlockAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!audio) audio = new Context();
    if (audio.state === 'suspended') audio.resume();
    startTune();
  }

  // The tune: the card maker's Opus in WebM, decoded once to exactly the rendered samples, looped
  // over the whole buffer. Wanted before the first gesture (the game starts it with the board), it
  // starts on that gesture.
  let tuneWanted = false;
  let tuneBuffer = null;
  let tunePlaying = null;

  function startTune() {
    const element = document.getElementById('tilvaro-tune');
    if (!tuneWanted || tunePlaying || !audio || audio.state === 'closed') return;
    if (!element || !element.textContent.trim()) return;
    if (!tuneBuffer) {
      const bytes = base64Bytes(element.textContent);
      tuneBuffer = new Promise((resolve) => audio.decodeAudioData(bytes.buffer, resolve, () => resolve(null)));
    }
    const playing = { source: null };
    tunePlaying = playing;
    tuneBuffer.then((buffer) => {
      if (!buffer || tunePlaying !== playing) return;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.loop = true;
      source.loopStart = 0;
      source.loopEnd = buffer.duration;
      source.connect(audio.destination);
      source.start();
      playing.source = source;
    });
  }

  function tune(play) {
    tuneWanted = play;
    if (play) {
      startTune();
    } else if (tunePlaying) {
      if (tunePlaying.source) tunePlaying.source.stop();
      tunePlaying = null;
    }
  }

  // A sound asked for between the gesture and the context's start plays once it has started; one
  // asked for while its wave is still being decoded plays once it is decoded.
  function playWave(name, bytes) {
    if (!audio || audio.state === 'closed') return;
    const key = name + ':' + bytes.length;
    if (!sounds.has(key)) {
      sounds.set(key, new Promise((resolve) => {
        audio.decodeAudioData(bytes.buffer, resolve, () => resolve(null));
      }));
    }
    sounds.get(key).then((buffer) => {
      if (!buffer) return;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.start();
    });
  }

  // The desktop's log-in sound, which the game plays on a solve, has no counterpart in a browser:
  // the page rings a short rising chime of its own (two bell-like notes, a fifth apart) instead.
  const EVENT_SOUNDS = {
    SystemStart: [{ frequency: 659.26, at: 0, length: 0.5 }, { frequency: 987.77, at: 0.14, length: 0.7 }],
  };

  function playEvent(name) {
    const notes = EVENT_SOUNDS[name];
    if (!notes || !audio || audio.state === 'closed') return;
    const now = audio.currentTime;
    for (const note of notes) {
      const tone = audio.createOscillator();
      const level = audio.createGain();
      tone.type = 'sine';
      tone.frequency.value = note.frequency;
      const start = now + note.at;
      level.gain.setValueAtTime(0, start);
      level.gain.linearRampToValueAtTime(0.25, start + 0.01);
      level.gain.exponentialRampToValueAtTime(0.001, start + note.length);
      tone.connect(level);
      level.connect(audio.destination);
      tone.start(start);
      tone.stop(start + note.length);
    }
  }

  // ---- Start ---------------------------------------------------------------------------------

  // Every call into the game goes through here: what the game itself did not catch is shown.
  function call(f) {
    try {
      f();
    } catch (e) {
      console.error(e);
    }
  }

  async function start() {
    // The game reads the card's base64 itself; as UTF-8 it takes at most three bytes a character.
    const text = document.getElementById('tilvaro-card').textContent;
    const room = text.length * 3 + 1;
    const at = Module._malloc(room);
    const encoded = new TextEncoder().encodeInto(text, HEAPU8.subarray(at, at + room));
    Module._tv_load_card(at, encoded.written);
    Module._free(at);
    // The picture and the stone texture are decoded side by side, while the window is built.
    const picture = Module._tv_picture_bytes();
    const stone = Module._tv_stone_bytes();
    const decoding = Promise.all([
      picture ? decodePicture(HEAPU8.slice(picture, picture + Module._tv_picture_size()),
        Module._tv_picture_is_bmp() ? 'image/bmp' : 'image/jpeg') : null,
      stone ? decodePicture(HEAPU8.slice(stone, stone + Module._tv_stone_size()), 'image/bmp') : null]);
    layout = JSON.parse(UTF8ToString(Module._tv_window()));
    buildWindow();
    const decoded = await decoding;
    decodedPicture = decoded[0];
    handOver(0, decodedPicture);
    handOver(1, decoded[1]);
    document.addEventListener('keydown', keyDown);
    document.addEventListener('pointerdown', unlockAudio, true);
    document.addEventListener('visibilitychange', updateFocus);
    window.addEventListener('focus', updateFocus);
    window.addEventListener('blur', updateFocus);
    document.addEventListener('keydown', updateFocus, true);
    document.addEventListener('pointerdown', updateFocus, true);
    window.addEventListener('resize', fitToViewport);
    gameWindow.tabIndex = -1;
    gameWindow.focus();
    const ready = Module._tv_start() !== 0;
    started = true;
    pageFocused = document.hasFocus();
    updateFocus();
    if (ready) {
      // The tune and the greeting wait until the board has reached the screen.
      requestAnimationFrame(() => setTimeout(() => call(() => Module._tv_board_shown()), 0));
    }
    document.body.dataset.state = 'started';
  }

  Module.onRuntimeInitialized = () => {
    start().catch((e) => console.error(e));
  };

  return {
    boardSize, boardPut, invalidateBoard,
    setBusy: (busy) => { document.body.style.cursor = busy ? 'wait' : ''; },
    screenSize: () => [window.screen.width, window.screen.height],
    setTimer, requestBeat,
    statusText: (panel, text) => { if (statusPanels[panel]) statusPanels[panel].textContent = text; },
    menuState: (command, enabled, checked) => {
      const state = menuItems.get(command);
      if (!state) return;
      state.enabled = enabled;
      state.checked = checked;
      state.row.disabled = !enabled;
      state.row.setAttribute('aria-disabled', String(!enabled));
      if (state.item.checkable) state.row.setAttribute('aria-checked', String(checked));
      state.row.firstChild.textContent = checked ? '\u2713' : '';
    },
    showMessage,
    greetingTexts: (texts) => { greetingTexts = texts; fillGreetingTexts(); },
    showGreeting,
    handOverPictureAgain: () => handOver(0, decodedPicture),
    thumbnail: showThumbnail, hideThumbnail, showAbout, closeWindow, drawNumbers, playWave, playEvent, tune,
  };
})();
Module.tilvaroPage = tilvaroPage;
