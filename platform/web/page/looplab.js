// The looplab page: the start list, one run of a program at a time, the
// terminal of the console programs, and the test interface window.looplab.
//
// Every start of a program is a fresh instance of the one compiled suite
// module (suite.wasm, compiled once a page), so nothing is left of the last
// run.  The instance gets a page object, Module.looplabPage (a Run below);
// the platform's C++ side calls it through platform/web/page_bridge.cpp,
// and pre.js ties the instance's streams and end to it.  What a Run offers
// the instance:
//
//   program                 the program's name (argv[1] and its messages' name)
//   output(fd, byte)        a byte the program wrote on stdout (1) or stderr (2)
//   prepare(FS, ENV)        before main: the current folder, the fonts of a
//                           screen program (LOOPLAB_FONTS), the files handed
//                           to a program started by another
//   screenKeys              set by a screen presenter before waitBegin: the
//                           keys the screen waiting takes, as key scripts
//                           name them (the key bar enables those)
//   waitBegin(), waitEnd()  a read of a key or a line found nothing to take
//                           and blocks (state "waiting", waits + 1) / goes
//                           on (state "running").  Call them only for a real
//                           wait: a key typed ahead that a read takes at once
//                           counts nothing.
//   readLine()              Promise of the terminal's next typed line (UTF-8,
//                           no line end); waits, counted, when none is typed
//   keyInput                null, or set by a screen presenter to
//                           {keydown(KeyboardEvent) -> true when taken,
//                            text(string)} to receive the page's keys: key
//                           events of the input field, and the characters
//                           that arrive there without key events
//   keyLog                  null, or an array a browser driver sets: every
//                           key code a screen presenter gives the program is
//                           appended to it
//   screenPNG               null, or set by a screen presenter to a function
//                           giving the screen at 1x as a PNG data URL
//   canvas                  the page's canvas#screen
//   fitCanvas()             scales the canvas to the room the page has, once
//                           the presenter has given it its size
//   paintPending, painted() a screen presenter has asked for a paint at the
//                           next animation frame / that paint is done (or
//                           no longer due)
//   shownBlink              set by a screen presenter: the canvas shows the
//                           cursor and blinking characters in their visible
//                           phase
//   active                  false once the page has left this run (a new
//                           start, the list): draw and sound nothing then
//   runProgram(name, FS)    Promise of the exit status of another program of
//                           the suite run to its end in an instance of its
//                           own, the files of the current folder copied in
//                           and, when it ends, back (rejects when there is
//                           no such program)
//   ended(status), crashed(what)   the end of the instance
//
// window.looplab, for browser drivers: state ("loading", "waiting",
// "running", "ended"), waits, exitStatus (null until the end), screenPNG()
// (null for a console program), painted(visible) (a Promise: the picture
// the program has drawn so far is on the canvas; with visible, also in the
// blink phase that shows the cursor, as screenPNG pictures it),
// terminalText() (everything a console
// program wrote, each typed line echoed after its prompt), stderrText(),
// stored (false from a write of a kept file until it is in the browser's
// storage: keep.js, which also offers the kept files as a[download]).
'use strict';

(function () {
  // What each program does, in a line under its name on the list.
  const TEXTS = {
    osc_main: 'Настройка регулятора по показателю колебательности: ввод объекта и закона, расчет, кривые настроек, таблица, печать',
    osc_f1: 'Ядро настройки: читает задание из файла обмена d_#@$.dat и записывает в него таблицу настроек',
    trans_tx: 'Переходные процессы замкнутой системы методом Акульшина: диалог, таблица, отчет',
    trans_gr: 'Переходные процессы замкнутой системы с графиками для ПИД, ПИ-Д и И-ПД регуляторов',
    step_tf: 'Переходная характеристика объекта по корням характеристического полинома: диалог, таблица, вычеты',
    afc_m: 'Расширенные частотные характеристики: АФХ, ЛАЧХ, ЛФЧХ и таблица',
    afc_a: 'Амплитудно-фазовая характеристика плавной кривой, таблица и печать',
  };
  // The programs the module holds (programs.js, written by the build).
  const PROGRAMS = (window.looplabPrograms || []).map((p) => ({ ...p, text: TEXTS[p.name] || '' }));
  const byName = new Map(PROGRAMS.map((p) => [p.name, p]));

  // The key bar under the canvas: a button for each key a screen program's
  // screens read, for the mouse and for touch (a phone or tablet has no
  // arrows, Esc or function keys); at each wait only the keys the screen
  // waiting takes (the screen kit's key tables hand their key-script names
  // to the page) are enabled, the others stay in their places, greyed.  A
  // key is a KeyboardEvent's key, given to the presenter as the keyboard's
  // would be, or text typed (Space, digits), or the page's own PrtSc.  KEYS
  // is named as the key scripts name the keys (lower case; a quoted
  // character by itself).  A new key: one line in KEYS, its name in the
  // programs' lists.
  const KEYS = {
    up: { label: '↑', key: 'ArrowUp', title: 'Вверх' },
    down: { label: '↓', key: 'ArrowDown', title: 'Вниз' },
    left: { label: '←', key: 'ArrowLeft', title: 'Влево' },
    right: { label: '→', key: 'ArrowRight', title: 'Вправо' },
    enter: { label: 'Enter', key: 'Enter' },
    esc: { label: 'Esc', key: 'Escape' },
    space: { label: 'Пробел', text: ' ' },
    backspace: { label: '⌫', key: 'Backspace', title: 'Backspace' },
    del: { label: 'Del', key: 'Delete' },
    home: { label: 'Home', key: 'Home' },
    end: { label: 'End', key: 'End' },
    pgup: { label: 'PgUp', key: 'PageUp' },
    pgdn: { label: 'PgDn', key: 'PageDown' },
    tab: { label: 'Tab', key: 'Tab' },
    0: { label: '0', text: '0' },
    1: { label: '1', text: '1' },
    2: { label: '2', text: '2' },
    3: { label: '3', text: '3' },
    f1: { label: 'F1', key: 'F1', title: 'Справка' },
    f2: { label: 'F2', key: 'F2' },
    prtsc: { label: 'PrtSc', prtsc: true, title: 'Снимок экрана' },
  };
  const COMMON_KEYS = ['up', 'down', 'left', 'right', 'enter', 'esc', 'space', 'backspace', 'del', 'home', 'end', 'f1'];
  const KEY_BARS = {
    osc_main: [...COMMON_KEYS, 'prtsc'],
    // The graphs' tuning: Tab the controller, 0-3 its setting, PgUp/PgDn
    // 1 %, F2 the exact response.
    trans_gr: [...COMMON_KEYS, 'pgup', 'pgdn', 'tab', '0', '1', '2', '3', 'f2', 'prtsc'],
    afc_m: [...COMMON_KEYS, 'prtsc'],
    afc_a: [...COMMON_KEYS, 'prtsc'],
  };
  // The folder the programs run in, and where the fonts lie.
  const HOME = '/home/web_user';
  const FONTS = '/usr/share/looplab-fonts';
  // A crash of the module (a trap, memory exhausted) ends it as an abort does.
  const CRASH_STATUS = 134;
  // osc_f1's status when its folder holds no task, and what the page says
  // then in place of its English line: started from the list, the core has
  // nothing to do.
  const NO_TASK_STATUS = 20;
  const NO_TASK_LINE = 'osc_f1 — ядро расчета osc_main: задания (файла d_#@$.dat) нет; ' +
    'запустите osc_main и выберите «Расчет».';

  const $ = (id) => document.getElementById(id);
  // The files the student keeps, and the page's own files (keep.js).
  const keep = window.looplabKeep || null;
  const pageFetch = keep ? keep.fetch : (name) => fetch(name);

  // ---- What every run shares: the compiled module and the fonts ----------

  let compiled = null;
  function compileSuite() {
    if (!compiled) {
      compiled = pageFetch('suite.wasm').then((r) => {
        if (!r.ok) throw new Error('suite.wasm: ' + r.status);
        // A server that does not say application/wasm still gets the page.
        const copy = r.clone();
        return WebAssembly.compileStreaming(r)
          .catch(() => copy.arrayBuffer().then((b) => WebAssembly.compile(b)));
      });
      compiled.catch(() => { compiled = null; });
    }
    return compiled;
  }

  let fontFiles = null;
  // The archive the native build packs (platform/screen/tools/font_pack.cpp):
  // entries of a name, a NUL, a 4-byte little-endian length and the bytes.
  function loadFonts() {
    if (!fontFiles) {
      fontFiles = pageFetch('fonts.bin').then((r) => {
        if (!r.ok) throw new Error('fonts.bin: ' + r.status);
        return r.arrayBuffer();
      }).then((buffer) => {
        const bytes = new Uint8Array(buffer);
        const files = [];
        let at = 0;
        while (at < bytes.length) {
          const end = bytes.indexOf(0, at);
          if (end < 0 || end + 5 > bytes.length) throw new Error('fonts.bin: damaged');
          const name = new TextDecoder().decode(bytes.subarray(at, end));
          const size = bytes[end + 1] | bytes[end + 2] << 8 | bytes[end + 3] << 16 | bytes[end + 4] << 24;
          const from = end + 5;
          if (size < 0 || from + size > bytes.length) throw new Error('fonts.bin: damaged');
          files.push([name, bytes.subarray(from, from + size)]);
          at = from + size;
        }
        return files;
      });
      fontFiles.catch(() => { fontFiles = null; });
    }
    return fontFiles;
  }

  // ---- Bytes to text -----------------------------------------------------

  class ByteLog {
    constructor() { this.bytes = new Uint8Array(4096); this.length = 0; }
    push(b) {
      if (this.length === this.bytes.length) {
        const grown = new Uint8Array(this.bytes.length * 2);
        grown.set(this.bytes);
        this.bytes = grown;
      }
      this.bytes[this.length++] = b;
    }
    append(bytes) { for (const b of bytes) this.push(b); }
    text() { return new TextDecoder().decode(this.bytes.subarray(0, this.length)); }
  }

  // ---- One run of a program ----------------------------------------------

  class Run {
    // view: the page's elements for a run shown on the page; a program
    // started by another runs without one and writes into its parent's.
    constructor(program, view, parent, files) {
      this.program = program.name;
      this.info = program;
      this.view = view;
      this.parent = parent;
      this.files = files || [];
      this.state = 'loading';
      this.waits = 0;
      this.exitStatus = null;
      this.stdout = new ByteLog();
      this.stderr = new ByteLog();
      // osc_f1 started from the list: its stderr held until its end.
      this.coreErr = program.core && !parent ? [] : null;
      this.lines = [];          // typed ahead, not read yet
      this.lineWaiter = null;
      this.keyInput = null;
      this.keyLog = null;
      this.screenPNG = null;
      this.canvas = view ? view.canvas : null;
      this.paintPending = false;
      this.paintWaiters = [];
      this.shownBlink = true;
      this.fitCanvas = fitCanvas;
      this.active = true;
      this.FS = null;
      this.finished = new Promise((resolve) => { this.finish = resolve; });
    }

    // -- the instance's side --

    output(fd, byte) {
      if (this.parent) { this.parent.output(fd, byte); return; }
      // The core's own lines wait for its end (see ended).
      if (fd === 2 && this.coreErr) { this.coreErr.push(byte); return; }
      (fd === 2 ? this.stderr : this.stdout).push(byte);
      if (this.view) this.view.changed(fd, byte);
    }

    prepare(FS, ENV) {
      this.FS = FS;
      FS.mkdirTree(HOME);
      FS.chdir(HOME);
      for (const [name, bytes] of this.files) FS.writeFile(name, bytes);
      if (keep && !this.parent) keep.attach(this, FS, HOME);
      if (this.fonts) {
        FS.mkdirTree(FONTS);
        for (const [name, bytes] of this.fonts) FS.writeFile(FONTS + '/' + name, bytes);
        ENV.LOOPLAB_FONTS = FONTS;
      }
      ENV.LANG = 'C.UTF-8';
      this.state = 'running';
    }

    painted() {
      const waiters = this.paintWaiters;
      this.paintWaiters = [];
      for (const w of waiters) {
        if (this.paintPending || (w.visible && !this.shownBlink && this.exitStatus === null && this.active)) this.paintWaiters.push(w);
        else w.resolve();
      }
    }

    // Resolves once no paint of the canvas is due (and, with visible, the
    // canvas shows the visible blink phase: the presenter paints each turn).
    whenPainted(visible) {
      if (!this.paintPending && (!visible || this.shownBlink || this.exitStatus !== null || !this.active)) return Promise.resolve();
      return new Promise((resolve) => this.paintWaiters.push({ resolve, visible }));
    }

    waitBegin() {
      this.waits++;
      this.state = 'waiting';
      if (this.view && this.screenKeys !== undefined) showScreenKeys(this.screenKeys);
    }

    waitEnd() {
      if (this.state === 'waiting') this.state = 'running';
    }

    readLine() {
      if (this.lines.length) return Promise.resolve(this.lines.shift());
      this.waitBegin();
      if (this.view) this.view.showWaiting();
      return new Promise((resolve) => { this.lineWaiter = resolve; });
    }

    async runProgram(name, FS) {
      const program = byName.get(name);
      if (!program) throw new Error('No such file or directory');
      const handed = new Map(cwdFiles(FS));
      const clears = keep ? keep.clears : 0;
      const child = new Run(program, null, this, [...handed]);
      const status = await child.start();
      // What the child changed in its folder becomes ours: the files it
      // wrote or made, the files it removed.  A file it left as it got it is
      // ours already, or was removed meanwhile by the page's clear; and
      // after a clear no kept file comes back from a run started before it.
      const cleared = keep && keep.clears !== clears;
      const back = (n) => !(cleared && keep.isKept(n));
      const after = new Map(child.left);
      for (const [n] of handed) {
        if (!after.has(n) && back(n) && FS.analyzePath(n).exists) FS.unlink(n);
      }
      for (const [n, bytes] of after) {
        const was = handed.get(n);
        if (was && sameBytes(was, bytes)) continue;
        if (back(n)) FS.writeFile(n, bytes);
      }
      return status;
    }

    ended(status) {
      if (this.exitStatus !== null) return;
      // The folder as the program left it, for a parent that waits.
      if (this.FS) { try { this.left = cwdFiles(this.FS); } catch (e) { this.left = []; } }
      if (this.coreErr) {
        const held = this.coreErr;
        this.coreErr = null;
        if (status === NO_TASK_STATUS) {
          for (const b of new TextEncoder().encode(NO_TASK_LINE + '\n')) this.output(1, b);
        } else {
          for (const b of held) this.output(2, b);
        }
      }
      this.exitStatus = status;
      this.state = 'ended';
      this.lineWaiter = null;
      if (this.view) this.view.showEnded(this);
      this.finish(status);
    }

    crashed(what) {
      if (this.exitStatus !== null) return;
      const text = 'looplab: the program stopped: ' + what + '\n';
      for (const b of new TextEncoder().encode(text)) this.output(2, b);
      this.ended(CRASH_STATUS);
    }

    // -- the page's side --

    // A line typed in the terminal: echoed after the prompt, as a terminal
    // does, and read by the program's next read.
    typeLine(line) {
      if (this.state === 'ended') return;
      for (const b of new TextEncoder().encode(line + '\n')) this.output(1, b);
      if (this.lineWaiter) {
        const resolve = this.lineWaiter;
        this.lineWaiter = null;
        this.waitEnd();
        resolve(line);
      } else {
        this.lines.push(line);
      }
    }

    async start() {
      try {
        const module = await compileSuite();
        // A program shown on the page starts on what is stored now, also
        // what another tab stored since this page was opened.
        if (keep) await (this.parent ? keep.ready : keep.load());
        if (this.info.screen) this.fonts = await loadFonts();
        const run = this;
        await LooplabSuite({
          arguments: [this.program],
          looplabPage: this,
          instantiateWasm(imports, ready) {
            WebAssembly.instantiate(module, imports).then((instance) => ready(instance, module),
              (e) => run.crashed(e));
            return {};
          },
        });
      } catch (e) {
        if (!(e && e.name === 'ExitStatus')) this.crashed(e && e.message ? e.message : String(e));
      }
      return this.finished;
    }
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // The regular files of the current folder, as [name, bytes].
  function cwdFiles(FS) {
    const files = [];
    for (const name of FS.readdir('.')) {
      if (name === '.' || name === '..') continue;
      const st = FS.stat(name);
      if (FS.isFile(st.mode)) files.push([name, FS.readFile(name)]);
    }
    return files;
  }

  // ---- The page ------------------------------------------------------------

  // The terminal's view: the program's bytes, typed lines and stderr, with
  // the clear-screen sequence the dialogs write honoured and other control
  // sequences left out of what is shown (terminalText keeps them all).
  class View {
    constructor(program) {
      this.program = program;
      this.canvas = $('screen');
      this.terminal = $('terminal');
      this.input = $('input');
      this.segments = [];  // [text, isError]
      this.decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
      // Runs of bytes of one stream, in the order written: [fd, bytes].
      this.pending = [];
      this.dirty = false;
    }

    changed(fd, byte) {
      const last = this.pending[this.pending.length - 1];
      if (last && last[0] === fd) last[1].push(byte);
      else this.pending.push([fd, [byte]]);
      this.schedule();
    }

    add(text, isError) {
      const last = this.segments[this.segments.length - 1];
      if (last && last[1] === isError) last[0] += text;
      else this.segments.push([text, isError]);
      this.schedule();
    }

    flushPending() {
      const runs = this.pending;
      this.pending = [];
      for (const [fd, bytes] of runs) {
        const text = this.decoders[fd].decode(new Uint8Array(bytes), { stream: true });
        if (fd === 1) {
          // Clear screen: what stood before is gone from the view.
          let rest = text;
          const clear = rest.lastIndexOf('\x1b[2J');
          if (clear >= 0) {
            this.segments = [];
            rest = rest.slice(clear + 4);
          }
          rest = rest.replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '');
          this.add(rest, false);
        } else {
          this.add(text, true);
        }
      }
    }

    schedule() {
      if (this.dirty) return;
      this.dirty = true;
      requestAnimationFrame(() => this.draw());
    }

    draw() {
      this.dirty = false;
      this.flushPending();
      const t = this.terminal;
      t.textContent = '';
      for (const [text, isError] of this.segments) {
        if (isError) {
          const span = document.createElement('span');
          span.className = 'err';
          span.textContent = text;
          t.appendChild(span);
        } else {
          t.appendChild(document.createTextNode(text));
        }
      }
      const err = $('stderr');
      if (this.program.screen) {
        // A screen program's stderr stands under its screen.
        err.textContent = current ? current.stderr.text() : '';
        err.hidden = err.textContent === '';
      }
      this.input.scrollIntoView({ block: 'nearest' });
    }

    showWaiting() { this.input.focus(); }

    showEnded(run) {
      this.flushPending();
      this.schedule();
      this.input.disabled = true;
      $('ended-text').textContent = 'Программа ' + run.program + ' завершилась, код завершения ' +
        run.exitStatus + '.';
      $('ended').hidden = false;
      // The focus goes to none of the buttons: a key typed ahead into the
      // ended program must not start it again.
      if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
    }
  }

  let current = null;

  // The page no longer shows this run: a run still waiting stays so, unseen.
  function leave(run) {
    run.active = false;
    run.view = null;
    run.lineWaiter = null;
    run.keyInput = null;
  }

  function showStart() {
    $('start').hidden = false;
    $('run').hidden = true;
    const list = $('programs');
    list.textContent = '';
    $('core').textContent = '';
    for (const p of PROGRAMS) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = '?program=' + encodeURIComponent(p.name);
      a.textContent = p.name;
      li.appendChild(a);
      li.appendChild(document.createTextNode(p.text));
      (p.core ? $('core') : list).appendChild(li);
    }
  }

  function startRun(program) {
    if (current) leave(current);
    $('start').hidden = true;
    $('run').hidden = false;
    $('title').textContent = program.name + ' — ' + program.text;
    $('ended').hidden = true;
    $('terminal').textContent = '';
    $('stderr').textContent = '';
    $('stderr').hidden = true;
    $('screen').hidden = !program.screen;
    $('terminal-box').hidden = program.screen;
    const input = $('input');
    input.value = '';
    input.disabled = false;
    input.classList.toggle('offscreen', program.screen);
    const view = new View(program);
    current = new Run(program, view, null, []);
    showKeyBar(program);
    fitCanvas();
    keepFocus();
    current.start();
  }

  // The key bar of a program (empty for the console programs).
  function showKeyBar(program) {
    const bar = $('keybar');
    bar.textContent = '';
    const names = KEY_BARS[program.name] || [];
    bar.hidden = names.length === 0;
    for (const name of names) {
      const k = KEYS[name];
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = k.label;
      if (k.title) b.title = k.title;
      b.dataset.name = name;
      if (k.key) b.dataset.key = k.key;
      if (k.text) b.dataset.text = k.text;
      b.addEventListener('click', () => pressKey(k));
      bar.appendChild(b);
    }
  }

  // Enables the buttons of the keys the screen waiting takes (key-script
  // names, "Up Down Enter \"0\""); all when the screen names none.
  function showScreenKeys(names) {
    const taken = new Set();
    for (const m of (names || '').matchAll(/"((?:[^"\\]|\\.)*)"|(\S+)/g)) {
      taken.add(m[1] !== undefined ? m[1] : m[2].toLowerCase());
    }
    for (const b of $('keybar').children) b.disabled = taken.size > 0 && !taken.has(b.dataset.name);
  }

  function pressKey(k) {
    const run = current;
    if (!run || run.state === 'ended') return;
    if (k.prtsc) {
      const button = $('prtsc');
      if (button && !button.hidden) button.click();
    } else if (run.keyInput) {
      if (k.key) run.keyInput.keydown({ key: k.key, ctrlKey: false, altKey: false, metaKey: false, isComposing: false });
      else run.keyInput.text(k.text);
    }
    keepFocus();
  }

  // The focus back in the input field, never scrolling the page to it.
  function keepFocus() {
    const input = $('input');
    if (document.activeElement !== input) input.focus({ preventScroll: true });
  }

  // The canvas as large as the viewport lets the room be (the room's
  // width and the height from the canvas's top down to the viewport's
  // bottom, less what stands under it on the run's line: the key bar).
  // From two device pixels a pixel up the factor is whole, so that every
  // pixel of the room is as wide as the next; below that it is fractional,
  // drawn nearest-neighbour (the CSS of #screen), since a whole factor
  // would leave up to half the room unused.
  function fitCanvas() {
    const canvas = $('screen');
    if (canvas.hidden) return;
    const roomW = canvas.width, roomH = canvas.height;
    const main = document.querySelector('main');
    const style = getComputedStyle(main);
    const width = document.documentElement.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const top = canvas.getBoundingClientRect().top + window.scrollY;
    const below = canvasBelow();
    const height = window.innerHeight - top - below;
    const dpr = window.devicePixelRatio || 1;
    let k = Math.min(width / roomW, height / roomH) * dpr;
    if (k >= 2) k = Math.floor(k);
    k = Math.max(k, 0.25);
    const w = Math.floor(roomW * k / dpr);
    canvas.style.width = w + 'px';
    canvas.style.height = Math.floor(w * roomH / roomW) + 'px';
  }

  // The height of what stands under the canvas and should stay in view.
  function canvasBelow() {
    let h = 8;
    const bar = $('keybar');
    if (bar && !bar.hidden) {
      const st = getComputedStyle(bar);
      h += bar.getBoundingClientRect().height + parseFloat(st.marginTop) + parseFloat(st.marginBottom);
    }
    return h;
  }

  // The input field keeps the focus while a program runs, so that every key
  // and every character entered reaches it.
  function wireInput() {
    const input = $('input');
    input.addEventListener('keydown', (ev) => {
      const run = current;
      if (!run || run.state === 'ended') return;
      if (run.keyInput) {
        if (run.keyInput.keydown(ev)) ev.preventDefault();
        return;
      }
      if (ev.key === 'Enter' && !ev.isComposing) {
        ev.preventDefault();
        const line = input.value;
        input.value = '';
        run.typeLine(line);
      }
    });
    input.addEventListener('input', (ev) => {
      const run = current;
      if (!run || !run.keyInput || ev.isComposing) return;
      const text = input.value;
      input.value = '';
      if (text) run.keyInput.text(text);
    });
    input.addEventListener('compositionend', () => {
      const run = current;
      if (!run || !run.keyInput) return;
      const text = input.value;
      input.value = '';
      if (text) run.keyInput.text(text);
    });
    // A running program keeps the focus in the field: no click takes it (a
    // button's or link's click still comes, as mousedown's default is only
    // the focus and the selection), and a focus lost otherwise comes back
    // without scrolling the page.
    input.addEventListener('blur', () => {
      if (current && current.state !== 'ended') setTimeout(() => { if (current && current.state !== 'ended') keepFocus(); }, 0);
    });
    document.addEventListener('mousedown', (ev) => {
      if (current && current.state !== 'ended' && ev.target !== input) {
        ev.preventDefault();
        keepFocus();
      }
    }, true);
    // Leaving the page (closing the tab, a reload, another address) while a
    // program runs asks first: its input would be lost.
    window.addEventListener('beforeunload', (ev) => {
      if (current && current.view && current.state !== 'ended') {
        ev.preventDefault();
        ev.returnValue = '';
      }
    });
    // A resize (a phone's on-screen keyboard coming up shrinks the visual
    // viewport) keeps the canvas fitted and a console's input line in view.
    const resized = () => {
      fitCanvas();
      if (current && current.view && !current.info.screen && current.state !== 'ended') {
        input.scrollIntoView({ block: 'nearest' });
      }
    };
    for (const what of ['resize', 'orientationchange']) window.addEventListener(what, resized);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', resized);
    $('again').addEventListener('click', () => startRun(current.info));
    $('back').addEventListener('click', () => { location.search = ''; });
  }

  // The module's end unwinds it with its ExitStatus; that is no error.  A
  // trap of the module after it has waited (the page resumed it) comes here
  // too, and ends the run on the page as a crash.
  function unwound(e) {
    if (e && e.name === 'ExitStatus') return true;
    if (e instanceof WebAssembly.RuntimeError && current && current.state !== 'ended') {
      current.crashed(e.message);
      return true;
    }
    return false;
  }
  window.addEventListener('unhandledrejection', (ev) => { if (unwound(ev.reason)) ev.preventDefault(); });
  window.addEventListener('error', (ev) => { if (unwound(ev.error)) ev.preventDefault(); });

  window.looplab = {
    get state() { return current ? current.state : 'loading'; },
    get waits() { return current ? current.waits : 0; },
    get exitStatus() { return current ? current.exitStatus : null; },
    screenPNG() { return current && current.screenPNG ? current.screenPNG() : null; },
    painted(visible) { return current ? current.whenPainted(!!visible) : Promise.resolve(); },
    terminalText() { return current ? current.stdout.text() : ''; },
    stderrText() { return current ? current.stderr.text() : ''; },
    // false from a write of a kept file until it has reached storage
    get stored() { return keep ? keep.stored : true; },
  };

  wireInput();
  const name = new URLSearchParams(location.search).get('program');
  if (name && byName.has(name)) {
    startRun(byName.get(name));
  } else {
    showStart();
    if (name) {
      const p = document.createElement('p');
      p.textContent = 'Программы «' + name + '» нет. Выберите одну из списка.';
      $('start').insertBefore(p, $('programs'));
    }
  }
})();
