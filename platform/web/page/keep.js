// What the student keeps from the page: the printed reports, out.prn, the
// saved pictures and trans_gr's settings files, kept in the browser's
// storage (IndexedDB) for this page's address, and offered for download.
//
// Every run of a program starts in a folder that holds the kept files as
// they were left (the printer file grows on, trans_gr opens on the last
// loop, a picture's number goes on), and every change the program makes to
// a kept name comes back here at once: a file closed after writing, a file
// renamed over the name (the whole-file replacements), a file removed.  The
// exchange file of osc_main, the temporaries of the replacements and every
// other file of the folder stay private to the run.
//
// Loaded before looplab.js, which calls it through window.looplabKeep:
//   ready                   Promise: the stored files are loaded (or the
//                           storage is found unusable)
//   attach(run, FS, home)   before main: the kept files into the run's
//                           folder, and the run's changes watched
//   fetch(name)             the page's own files (suite.wasm, fonts.bin):
//                           from the one-file copy when it carries them
//   stored                  false while a write has not reached storage
// The one-file copy defines window.looplabEmbedded, {name: base64}, first.
'use strict';

(function () {
  const PRINTER = 'PRN.TXT';
  const PRINTER_UTF8 = 'PRN-utf8.txt';
  const LATEST_PRINT = 'out.prn';
  const SETTINGS = ['w.dat', 'PID.dat', 'PI_D.dat', 'I_PD.dat'];
  // The programs' pictures: PrtSc's "<program>-N.png", trans_gr's graphs
  // "trans_gr-Hz-N.png" and "trans_gr-Hv-N.png".
  const PICTURE = /^[a-z][a-z0-9_]*(-H[zv])?-[1-9][0-9]*\.png$/;

  const isKept = (name) => name === PRINTER || name === LATEST_PRINT || SETTINGS.includes(name) ||
    PICTURE.test(name);
  // The settings files are kept but not offered: they are the programs' own.
  const isOffered = (name) => isKept(name) && !SETTINGS.includes(name);

  // ---- The stored files ----------------------------------------------------

  const files = new Map();   // name -> Uint8Array, as last written
  let db = null;             // null: storage unusable, files live for the page only
  let pending = 0;           // writes not yet in storage
  let storageProblem = '';
  // One database per page address (the browser keeps one set of databases
  // per origin; within it the page's path names the page): the one-file copy
  // opened from disk and each served copy keep their own files.  A folder's
  // address and its index.html are the same page.
  const DB_NAME = 'looplab ' + location.pathname.replace(/\/index\.html$/, '/');
  const STORE = 'files';

  function openDb() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(DB_NAME, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
      request.onblocked = () => reject(new Error('blocked'));
    });
  }

  // A record is {bytes: Uint8Array} under the file's name.  A damaged record
  // of a settings file becomes an empty file, which the program says it
  // cannot read, as natively, and then replaces; any other damaged or
  // foreign record is left out, as a file that is not there.
  function loadAll(database) {
    return new Promise((resolve, reject) => {
      const t = database.transaction(STORE, 'readonly');
      const request = t.objectStore(STORE).openCursor();
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) return;
        const v = cursor.value;
        if (typeof cursor.key === 'string' && isKept(cursor.key) && v && v.bytes instanceof Uint8Array) {
          files.set(cursor.key, v.bytes);
        } else if (SETTINGS.includes(cursor.key)) {
          files.set(cursor.key, new Uint8Array(0));
        } else {
          console.warn('looplab: a stored record is left out:', cursor.key);
        }
        cursor.continue();
      };
      t.oncomplete = () => resolve();
      t.onerror = () => reject(t.error);
      t.onabort = () => reject(t.error);
    });
  }

  function unusable(e) {
    db = null;
    storageProblem = 'Хранилище браузера недоступно: файлы останутся только до закрытия страницы.';
    console.warn('looplab: no storage:', e);
    show();
  }

  const ready = (async () => {
    // Once the whole of this file has run: the changes below are declared after.
    await null;
    try {
      if (!window.indexedDB) throw new Error('no IndexedDB');
      // A storage that does not answer must not keep the programs from starting.
      let timer;
      const late = new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(new Error('no answer')), 20000);
      });
      try {
        db = await Promise.race([openDb(), late]);
        await Promise.race([loadAll(db), late]);
      } finally {
        clearTimeout(timer);
      }
    } catch (e) {
      unusable(e);
    }
    // Into storage when there is one; kept for the page's life at least.
    applyUnstored();
    show();
  })();

  // The changes on their way to storage, in order: {name, bytes} a file
  // written, {name, bytes: null} one removed, {name: null} all cleared.  A
  // page left while one is on its way (back to the list, another program,
  // a reload) can lose it with the page, so when the page goes they are put
  // in the tab's session storage at once, and the page's next load in this
  // tab applies them again, in order (a change that did reach storage comes
  // out the same).
  const unstored = [];
  const SESSION_KEY = 'looplab unstored ' + DB_NAME;

  function toBase64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }

  function fromBase64(text) {
    const s = atob(text);
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
    return bytes;
  }

  window.addEventListener('pagehide', () => {
    if (!unstored.length) return;
    try {
      sessionStorage.setItem(SESSION_KEY, JSON.stringify(unstored.map((c) =>
        [c.name, c.bytes ? toBase64(c.bytes) : null])));
    } catch (e) {
      console.warn('looplab: the changes on their way to storage could not be kept:', e);
    }
  });

  // What an earlier page of this tab left on its way, applied again.
  function applyUnstored() {
    let saved = null;
    try {
      saved = sessionStorage.getItem(SESSION_KEY);
      sessionStorage.removeItem(SESSION_KEY);
    } catch (e) {
      return;
    }
    if (!saved) return;
    let changes;
    try {
      changes = JSON.parse(saved);
    } catch (e) {
      return;
    }
    if (!Array.isArray(changes)) return;
    for (const c of changes) {
      if (!Array.isArray(c)) continue;
      const [name, bytes] = c;
      if (name === null) clearAll();
      else if (typeof name === 'string' && isKept(name) && bytes === null) remove(name);
      else if (typeof name === 'string' && isKept(name) && typeof bytes === 'string') put(name, fromBase64(bytes));
    }
  }

  // One transaction a change: it reaches storage whole or not at all, and
  // the transactions of one page keep their order.
  function persist(change, what) {
    if (!db) return;
    pending++;
    unstored.push(what);
    const done = () => {
      pending--;
      const at = unstored.indexOf(what);
      if (at >= 0) unstored.splice(at, 1);
    };
    let t;
    try {
      t = db.transaction(STORE, 'readwrite');
      change(t.objectStore(STORE));
    } catch (e) {
      done();
      unusable(e);
      return;
    }
    t.oncomplete = done;
    t.onabort = t.onerror = () => {
      done();
      unusable(t.error);
    };
  }

  function put(name, bytes) {
    const old = files.get(name);
    if (old && sameBytes(old, bytes)) return;
    const copy = new Uint8Array(bytes);
    files.set(name, copy);
    persist((s) => s.put({ bytes: copy }, name), { name, bytes: copy });
    show();
  }

  function remove(name) {
    if (!files.has(name)) return;
    files.delete(name);
    persist((s) => s.delete(name), { name, bytes: null });
    show();
  }

  function clearAll() {
    files.clear();
    persist((s) => s.clear(), { name: null, bytes: null });
    // The running program's folder loses them too, so its next report
    // starts a fresh printer file.
    if (attached && attached.run.active && attached.run.state !== 'ended') {
      for (const name of attached.FS.readdir(attached.home)) {
        if (isKept(name)) {
          try { attached.unlink(attached.home + '/' + name); } catch (e) { /* gone already */ }
        }
      }
    }
    show();
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // ---- A run's folder --------------------------------------------------------

  let attached = null;   // {run, FS, home, unlink}: the run the page shows

  // The instance's FS calls these through its own object, so wrapping them
  // there sees every close, rename and removal the program makes.
  function attach(run, FS, home) {
    for (const [name, bytes] of files) FS.writeFile(home + '/' + name, bytes);
    const keptPath = (path) => {
      const slash = path.lastIndexOf('/');
      const dir = slash < 0 ? FS.cwd() : (path.slice(0, slash) || '/');
      const name = path.slice(slash + 1);
      return dir === home && isKept(name) ? name : null;
    };
    const look = (path) => {
      const name = keptPath(path);
      if (!name || !run.active) return;
      let bytes;
      try {
        const st = FS.stat(path);
        if (!FS.isFile(st.mode)) return;
        bytes = FS.readFile(path);
      } catch (e) {
        return;
      }
      put(name, bytes);
    };
    const { close, rename, unlink } = FS;
    FS.close = function (stream) {
      const r = close.apply(this, arguments);
      if (stream && stream.path && (stream.flags & 3) !== 0) look(stream.path);  // opened to write
      return r;
    };
    FS.rename = function (from, to) {
      const r = rename.apply(this, arguments);
      look(to);
      return r;
    };
    FS.unlink = function (path) {
      const r = unlink.apply(this, arguments);
      const name = keptPath(path);
      if (name && run.active) remove(name);
      return r;
    };
    attached = { run, FS, home, unlink: (p) => unlink.call(FS, p) };
    // The PrtSc button goes with the end of the run.
    const ended = run.ended;
    run.ended = function () {
      const r = ended.apply(this, arguments);
      show();
      return r;
    };
    show();
  }

  // ---- The page's own files ----------------------------------------------------

  function pageFetch(name) {
    const embedded = window.looplabEmbedded;
    if (embedded && Object.prototype.hasOwnProperty.call(embedded, name)) {
      const text = atob(embedded[name]);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      const type = name.endsWith('.wasm') ? 'application/wasm' : 'application/octet-stream';
      return Promise.resolve(new Response(bytes, { headers: { 'Content-Type': type } }));
    }
    return fetch(name);
  }

  // ---- The panel -------------------------------------------------------------

  const $ = (id) => document.getElementById(id);
  let urls = [];
  const cp866 = new TextDecoder('ibm866');

  function panel() {
    let section = $('kept');
    if (section) return section;
    const style = document.createElement('style');
    style.textContent =
      '#kept { margin-top: 16px; border-top: 1px solid #555; }' +
      '#kept h2 { font-size: 18px; margin: 8px 0; }' +
      '#downloads { padding-left: 20px; }' +
      '#downloads a { font-family: monospace; }' +
      '#printer { background: #fff; color: #000; font: 14px/1.25 monospace; tab-size: 8;' +
      ' white-space: pre; overflow: auto; max-height: 24em; padding: 6px 8px; margin: 8px 0; }' +
      '#kept button { font-size: 15px; margin-right: 8px; }';
    document.head.appendChild(style);
    section = document.createElement('section');
    section.id = 'kept';
    section.innerHTML =
      '<h2>Печать и сохраненные файлы</h2>' +
      '<p id="kept-note"></p>' +
      '<ul id="downloads"></ul>' +
      '<pre id="printer" hidden></pre>' +
      '<p><button id="prtsc" type="button" hidden>Снимок экрана (PrtSc)</button> ' +
      '<button id="clear-kept" type="button">Удалить сохраненные файлы</button></p>';
    (document.querySelector('main') || document.body).appendChild(section);
    $('clear-kept').addEventListener('click', () => {
      if (confirm('Удалить напечатанные отчеты, рисунки и настройки trans_gr, сохраненные на этой странице?'))
        clearAll();
    });
    $('prtsc').addEventListener('click', () => {
      const run = attached && attached.run;
      // The instance's own PrtSc (platform/web/prtsc.cpp): the picture is
      // saved as a file of the run, which this page then keeps and offers.
      if (run && run.active && run.saveScreen && run.state !== 'ended') run.saveScreen();
    });
    return section;
  }

  // What the printer file says, as text to read on the page: the report's
  // own lines, a page break as a rule.
  function readable(bytes) {
    return cp866.decode(bytes).replace(/\r\n/g, '\n').replace(/\f/g, '\n' + '─'.repeat(40) + '\n');
  }

  // The offered files in a steady order: the printer's two, out.prn, then
  // the pictures by name and number.
  function offeredList() {
    const list = [];
    if (files.has(PRINTER)) {
      const bytes = files.get(PRINTER);
      list.push([PRINTER, bytes, 'text/plain']);
      list.push([PRINTER_UTF8, new TextEncoder().encode(cp866.decode(bytes)), 'text/plain;charset=utf-8']);
    }
    if (files.has(LATEST_PRINT)) list.push([LATEST_PRINT, files.get(LATEST_PRINT), 'text/plain']);
    const pictures = [...files.keys()].filter((n) => PICTURE.test(n) && isOffered(n));
    const key = (n) => { const m = /^(.*)-([0-9]+)\.png$/.exec(n); return [m[1], Number(m[2])]; };
    pictures.sort((a, b) => {
      const [sa, na] = key(a), [sb, nb] = key(b);
      return sa < sb ? -1 : sa > sb ? 1 : na - nb;
    });
    for (const n of pictures) list.push([n, files.get(n), 'image/png']);
    return list;
  }

  let drawing = false;
  function show() {
    if (drawing) return;
    drawing = true;
    // After the program's write: the page is redrawn between its steps.
    Promise.resolve().then(() => {
      drawing = false;
      draw();
    });
  }

  function draw() {
    if (!document.body) return;
    panel();
    for (const u of urls) URL.revokeObjectURL(u);
    urls = [];
    const ul = $('downloads');
    ul.textContent = '';
    for (const [name, bytes, type] of offeredList()) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      const url = URL.createObjectURL(new Blob([bytes], { type }));
      urls.push(url);
      a.href = url;
      a.download = name;
      a.textContent = name;
      li.appendChild(a);
      li.appendChild(document.createTextNode(' ' + describe(name, bytes)));
      ul.appendChild(li);
    }
    const printer = $('printer');
    if (files.has(PRINTER)) {
      const text = readable(files.get(PRINTER));
      printer.hidden = false;
      // The latest report in view.
      if (printer.textContent !== text) {
        printer.textContent = text;
        printer.scrollTop = printer.scrollHeight;
      }
    } else {
      printer.textContent = '';
      printer.hidden = true;
    }
    const note = $('kept-note');
    if (storageProblem) note.textContent = storageProblem;
    else if (!files.size) note.textContent = 'Пока ничего не напечатано и не сохранено.';
    else note.textContent = 'Файлы хранятся в браузере для адреса этой страницы.';
    const run = attached && attached.run;
    $('prtsc').hidden = !(run && run.active && run.info && run.info.screen && run.state !== 'ended');
    // The suite's object and settings (loop.js) are drawn from the same files.
    document.dispatchEvent(new CustomEvent('looplab-kept', { detail: { get: (name) => files.get(name) } }));
  }

  function describe(name, bytes) {
    const size = bytes.length < 1024 ? bytes.length + ' байт' : Math.round(bytes.length / 1024) + ' КБ';
    if (name === PRINTER) return '— все отчеты, напечатанные до сих пор, в кодировке CP866 (' + size + ')';
    if (name === PRINTER_UTF8) return '— то же в UTF-8';
    if (name === LATEST_PRINT) return '— последняя распечатка (' + size + ')';
    return '— рисунок (' + size + ')';
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', show);
  else show();

  window.looplabKeep = {
    ready,
    attach,
    fetch: pageFetch,
    get stored() { return pending === 0; },
  };
})();
