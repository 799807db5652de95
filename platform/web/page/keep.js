// What the student keeps from the page: the printed reports, out.prn, the
// saved pictures and trans_gr's settings files, kept in the browser's
// storage (IndexedDB) for this page's address, and offered for download.
//
// Every run of a program starts in a folder that holds the kept files as
// they are stored at its start (the printer file grows on, trans_gr opens on
// the last loop, a picture's number goes on), and every change the program
// makes to a kept name comes back here at once: a file closed after writing,
// a file renamed over the name (the whole-file replacements), a file
// removed.  The exchange file of osc_main, the temporaries of the
// replacements and every other file of the folder stay private to the run.
//
// Several tabs of one address share the storage, so nothing is stored as a
// tab's copy of the whole: every report is a record of its own, appended,
// and the printer file is the reports in the order stored; a whole file
// (a setting, out.prn, a picture) is stored with the moment it was written
// and never replaced by a change made before the stored one, and a picture
// whose name another tab took meanwhile is stored under the next free
// number.  A tab sees what others stored at its next program start, and its
// panel follows them as they store.
//
// Loaded before looplab.js, which calls it through window.looplabKeep:
//   ready                   Promise: the stored files are loaded (or the
//                           storage is found unusable)
//   load()                  Promise: ready, then what the other tabs stored
//                           since (before a program starts)
//   attach(run, FS, home)   before main: the kept files into the run's
//                           folder, and the run's changes watched
//   isKept(name)            whether the page keeps a file of that name
//   clears                  how many times the kept files were cleared
//   fetch(name)             the page's own files (suite.wasm, fonts.bin):
//                           from the one-file copy when it carries them
//   stored                  false until the stored files are loaded, and
//                           while a change has not reached storage
//   storage                 {database, stores}: where it is all kept
// The one-file copy defines window.looplabEmbedded, {name: base64}, first.
'use strict';

(function () {
  // The names as the programs use them (kept_names.js and programs.js,
  // written by the build).  Without them the page keeps nothing, and says so.
  const names = window.looplabKeptNames || null;
  const programs = window.looplabPrograms || [];
  if (!names) console.error('looplab: kept_names.js is missing: the page keeps no files');
  const PRINTER = names ? names.printer : null;
  const PRINTER_UTF8 = 'PRN-utf8.txt';
  const LATEST_PRINT = names ? names.latestPrint : null;
  const SETTINGS = names ? names.settings : [];
  // The programs' pictures "<stem>-N.png": PrtSc's stem is the screen
  // program's name, trans_gr's graphs have stems of their own.
  const STEMS = names ? [...programs.filter((p) => p.screen).map((p) => p.name), ...names.pictures] : [];
  const PICTURE = /^(.+)-([1-9][0-9]*)\.png$/;
  const isPicture = (name) => {
    const m = PICTURE.exec(name);
    return m !== null && STEMS.includes(m[1]);
  };

  const isKept = (name) => typeof name === 'string' && (name === PRINTER || name === LATEST_PRINT ||
    SETTINGS.includes(name) || isPicture(name));
  // The settings files are kept but not offered: they are the programs' own.
  const isOffered = (name) => isKept(name) && !SETTINGS.includes(name);

  // ---- The storage ---------------------------------------------------------
  //
  // One database per page address (the browser keeps one set of databases
  // per origin; within it the page's path names the page): the one-file copy
  // opened from disk and each served copy keep their own files.  A folder's
  // address and its index.html are the same page.
  //   files    name -> {bytes, time, change}: the whole files
  //   printer  (appended) -> {bytes, time, change}: the reports, in order
  //   meta     'cleared' -> the moment of the last clear
  // time is the moment the change was made (Date.now() of its tab), change
  // its own id, so that a change stored twice is stored once.
  const DB_NAME = 'looplab ' + location.pathname.replace(/\/index\.html$/, '/');
  const FILES = 'files';
  const REPORTS = 'printer';
  const META = 'meta';
  const STORES = [FILES, REPORTS, META];

  function openDb() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(DB_NAME, 2);
      request.onupgradeneeded = (ev) => {
        const database = request.result;
        const t = request.transaction;
        if (ev.oldVersion < 1) database.createObjectStore(FILES);
        const reports = database.createObjectStore(REPORTS, { autoIncrement: true });
        reports.createIndex('change', 'change', { unique: true });
        database.createObjectStore(META);
        // The printer file of the first version, stored whole, becomes its
        // first report.
        if (ev.oldVersion >= 1) {
          const files = t.objectStore(FILES);
          files.get(PRINTER).onsuccess = (e) => {
            const old = e.target.result;
            if (old && old.bytes instanceof Uint8Array) reports.add({ bytes: old.bytes, time: 0, change: 'v1' });
            files.delete(PRINTER);
          };
        }
      };
      request.onsuccess = () => {
        const database = request.result;
        // A newer page of this address (another tab, reloaded onto a newer
        // build) asks for the database: this page lets go of it.
        database.onversionchange = () => {
          database.close();
          unusable(new Error('the page was updated in another tab'));
        };
        resolve(database);
      };
      request.onerror = () => reject(request.error);
      // An older page of the address still holds the database open: it lets
      // go on the request (onversionchange below), so the open goes on then.
      request.onblocked = () => console.warn('looplab: the storage waits for another tab of this address');
    });
  }

  // The stored state, read whole in one transaction: {reports: [{key,
  // change, bytes}], files: Map name -> {bytes, time, change}}.  A damaged
  // record of a settings file becomes an empty file, which the program says
  // it cannot read, as natively, and then replaces; any other damaged or
  // foreign record is left out, as a file that is not there.
  function readStored(database) {
    return new Promise((resolve, reject) => {
      const t = database.transaction(STORES, 'readonly');
      const state = { reports: [], files: new Map() };
      const request = t.objectStore(FILES).openCursor();
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) return;
        const v = cursor.value;
        const name = cursor.key;
        const time = v && typeof v.time === 'number' ? v.time : 0;
        const change = v && typeof v.change === 'string' ? v.change : null;
        if (typeof name === 'string' && isKept(name) && name !== PRINTER && v && v.bytes instanceof Uint8Array) {
          state.files.set(name, { bytes: v.bytes, time, change });
        } else if (SETTINGS.includes(name)) {
          state.files.set(name, { bytes: new Uint8Array(0), time, change });
        } else {
          console.warn('looplab: a stored record is left out:', name);
        }
        cursor.continue();
      };
      const reports = t.objectStore(REPORTS);
      let keys = null;
      let values = null;
      reports.getAllKeys().onsuccess = (e) => { keys = e.target.result; };
      reports.getAll().onsuccess = (e) => { values = e.target.result; };
      t.oncomplete = () => {
        for (let i = 0; i < keys.length; i++) {
          const v = values[i];
          if (v && v.bytes instanceof Uint8Array) {
            state.reports.push({ key: keys[i], change: typeof v.change === 'string' ? v.change : 'key ' + keys[i],
              bytes: v.bytes, time: typeof v.time === 'number' ? v.time : 0 });
          } else {
            console.warn('looplab: a stored report is left out:', keys[i]);
          }
        }
        resolve(state);
      };
      t.onerror = () => reject(t.error);
      t.onabort = () => reject(t.error);
    });
  }

  // ---- What the page shows and hands to a run ---------------------------
  //
  // The stored state with this page's changes that have not reached storage
  // yet laid over it, in the order made.
  let reports = [];          // [{key, change, bytes}]; key null until stored
  let files = new Map();     // name -> {bytes, time, change}
  let clears = 0;            // the clears of this page
  let db = null;             // null: storage unusable, files live for the page only
  let storageProblem = '';

  function unusable(e) {
    db = null;
    storageProblem = 'Хранилище браузера недоступно: файлы останутся только до закрытия страницы.';
    console.warn('looplab: no storage:', e);
    show();
  }

  const concat = (parts) => {
    let length = 0;
    for (const p of parts) length += p.bytes.length;
    const out = new Uint8Array(length);
    let at = 0;
    for (const p of parts) { out.set(p.bytes, at); at += p.bytes.length; }
    return out;
  };

  // The kept files as a run gets them: name -> bytes.
  function folderFiles() {
    const out = new Map();
    if (reports.length) out.set(PRINTER, concat(reports));
    for (const [name, f] of files) out.set(name, f.bytes);
    return out;
  }

  // A change as it is laid over the state, the same rules as in storage.
  function applyToView(c) {
    if (c.op === 'clear') {
      reports = reports.filter((r) => r.time > c.time);
      for (const [name, f] of [...files]) if (f.time <= c.time) files.delete(name);
    } else if (c.op === 'append') {
      if (!reports.some((r) => r.change === c.id)) reports.push({ key: null, change: c.id, bytes: c.bytes, time: c.time });
    } else if (c.op === 'replace') {
      if (!reports.some((r) => r.change === c.id)) reports = [{ key: null, change: c.id, bytes: c.bytes, time: c.time }];
    } else if (c.op === 'put') {
      const old = files.get(c.name);
      if (old && old.change === c.id) return;
      if (!old || old.time <= c.time) files.set(c.name, { bytes: c.bytes, time: c.time, change: c.id });
    } else if (c.op === 'remove') {
      if (c.name === PRINTER) { reports = []; return; }
      const old = files.get(c.name);
      if (old && old.time <= c.time) files.delete(c.name);
    }
  }

  // ---- Changes on their way --------------------------------------------
  //
  // Each change made here goes to storage in a transaction of its own (the
  // transactions of one page keep their order).  A tab closed or a page left
  // while changes are on their way can lose them with the page, so when the
  // page goes they are written where a leaving page still writes at once
  // (the address's local storage, under this tab's own key), and the next
  // start of a page of this address, in any tab, stores them.
  const TAB = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10);
  const LEFT_PREFIX = 'looplab unstored ' + DB_NAME + ' ';
  let sequence = 0;
  const unstored = [];       // changes not yet in storage, in order
  let replaying = 0;         // left changes of other pages being stored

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

  const encodeChange = (c) => ({ id: c.id, time: c.time, op: c.op, name: c.name, fresh: c.fresh,
    bytes: c.bytes ? toBase64(c.bytes) : null });

  function decodeChange(v) {
    if (!v || typeof v.id !== 'string' || typeof v.time !== 'number' ||
        !['clear', 'append', 'replace', 'put', 'remove'].includes(v.op)) return null;
    const c = { id: v.id, time: v.time, op: v.op, name: v.name, fresh: v.fresh === true, bytes: null };
    if (v.op !== 'clear' && !(typeof v.name === 'string' && isKept(v.name))) return null;
    if (['append', 'replace', 'put'].includes(v.op)) {
      if (typeof v.bytes !== 'string') return null;
      c.bytes = fromBase64(v.bytes);
    }
    return c;
  }

  window.addEventListener('pagehide', () => {
    try {
      if (unstored.length) localStorage.setItem(LEFT_PREFIX + TAB, JSON.stringify(unstored.map(encodeChange)));
      else localStorage.removeItem(LEFT_PREFIX + TAB);
    } catch (e) {
      console.warn('looplab: the changes on their way to storage could not be kept:', e);
    }
  });
  // Back from the browser's page cache: this page stores them itself.
  window.addEventListener('pageshow', (ev) => {
    if (!ev.persisted) return;
    try {
      localStorage.removeItem(LEFT_PREFIX + TAB);
    } catch (e) {
      console.warn('looplab: local storage:', e);
    }
  });

  // What pages that are gone left on its way: [[key, changes]].
  function leftChanges() {
    const found = [];
    let keys;
    try {
      keys = [];
      for (let i = 0; i < localStorage.length; i++) keys.push(localStorage.key(i));
    } catch (e) {
      console.warn('looplab: local storage:', e);
      return found;
    }
    for (const key of keys) {
      if (!key || !key.startsWith(LEFT_PREFIX) || key === LEFT_PREFIX + TAB) continue;
      let changes = [];
      try {
        const parsed = JSON.parse(localStorage.getItem(key));
        if (!Array.isArray(parsed)) throw new Error('not a list');
        for (const v of parsed) {
          const c = decodeChange(v);
          if (c) changes.push(c);
          else console.warn('looplab: a change left by an earlier page is damaged and left out:', v && v.id);
        }
      } catch (e) {
        console.warn('looplab: the changes left by an earlier page are damaged:', key, e);
        changes = [];
      }
      found.push([key, changes]);
    }
    return found;
  }

  // Stores one change; calls done(name) once it is in storage (name: where a
  // picture went) or given up.
  function persist(c, done) {
    unstored.push(c);
    const finish = (ok, name) => {
      const at = unstored.indexOf(c);
      if (at >= 0) unstored.splice(at, 1);
      if (done) done(ok, name);
    };
    if (!db) {
      // Kept for the page's life: the changes stay on their way.
      return;
    }
    let t;
    let storedName = c.name;
    try {
      t = db.transaction(STORES, 'readwrite');
      storedName = write(t, c, (name) => { storedName = name; });
    } catch (e) {
      unusable(e);
      return;
    }
    t.oncomplete = () => {
      finish(true, storedName);
      announce();
    };
    t.onabort = t.onerror = () => {
      unusable(t.error);
    };
  }

  // The change into the transaction's stores, with the rules that keep it
  // from undoing what another tab stored: nothing made before the last
  // clear, a report or a file once (by the change's id), a whole file never
  // over one written later, a new picture under a free number.
  function write(t, c, renamed) {
    const fileStore = t.objectStore(FILES);
    const reportStore = t.objectStore(REPORTS);
    const meta = t.objectStore(META);
    meta.get('cleared').onsuccess = (e) => {
      const cleared = typeof e.target.result === 'number' ? e.target.result : -Infinity;
      if (c.op === 'clear') {
        if (c.time > cleared) meta.put(c.time, 'cleared');
        for (const store of [fileStore, reportStore]) {
          store.openCursor().onsuccess = (ev) => {
            const cursor = ev.target.result;
            if (!cursor) return;
            const v = cursor.value;
            if (!(v && typeof v.time === 'number' && v.time > c.time)) cursor.delete();
            cursor.continue();
          };
        }
        return;
      }
      if (c.time <= cleared) return;
      if (c.op === 'append' || c.op === 'replace') {
        reportStore.index('change').getKey(c.id).onsuccess = (ev) => {
          if (ev.target.result !== undefined) return;
          if (c.op === 'replace') reportStore.clear();
          reportStore.add({ bytes: c.bytes, time: c.time, change: c.id });
        };
      } else if (c.op === 'remove' && c.name === PRINTER) {
        reportStore.clear();
      } else {
        fileStore.get(c.name).onsuccess = (ev) => {
          const old = ev.target.result;
          if (old && old.change === c.id) return;
          const later = old && typeof old.time === 'number' && old.time > c.time;
          if (c.op === 'remove') {
            if (old && !later) fileStore.delete(c.name);
          } else if (c.fresh && old) {
            // Another tab took the picture's name since this run started.
            fileStore.getAllKeys().onsuccess = (k) => {
              const taken = new Set(k.target.result);
              const [, stem, number] = PICTURE.exec(c.name);
              let n = Number(number);
              while (taken.has(`${stem}-${n}.png`)) n++;
              const name = `${stem}-${n}.png`;
              fileStore.put({ bytes: c.bytes, time: c.time, change: c.id }, name);
              renamed(name);
            };
          } else if (!later) {
            fileStore.put({ bytes: c.bytes, time: c.time, change: c.id }, c.name);
          }
        };
      }
    };
    return c.name;
  }

  // The other tabs of the address hear of every change stored here.
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(DB_NAME) : null;
  function announce() {
    if (!channel) return;
    try {
      channel.postMessage('stored');
    } catch (e) {
      console.warn('looplab: the other tabs could not be told of a change:', e);
    }
  }

  function change(op, name, bytes, fresh) {
    const c = { id: TAB + '.' + (++sequence), time: Date.now(), op, name, bytes, fresh: !!fresh };
    applyToView(c);
    show();
    return c;
  }

  // ---- Loading -------------------------------------------------------------

  // A storage that does not answer must not keep the programs from starting.
  function withinTime(promise) {
    let timer;
    const late = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error('no answer')), 20000);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
  }

  // The view anew: what is stored, this page's changes on their way over it.
  async function reload() {
    if (!db) return;
    const state = await withinTime(readStored(db));
    reports = state.reports;
    files = state.files;
    for (const c of unstored) applyToView(c);
    show();
  }

  let settled = false;       // ready has loaded what is stored (or given up)
  const ready = (async () => {
    // Once the whole of this file has run: the changes below are declared after.
    await null;
    try {
      if (!window.indexedDB) throw new Error('no IndexedDB');
      db = await withinTime(openDb());
      await reload();
    } catch (e) {
      unusable(e);
    }
    // What earlier pages left on its way: into storage when there is one;
    // kept for this page's life at least (and left for the next page).
    for (const [key, changes] of leftChanges()) {
      if (!changes.length) {
        forget(key);
        continue;
      }
      let left = changes.length;
      if (db) replaying++;
      for (const c of changes) {
        applyToView(c);
        persist(c, () => {
          if (--left === 0) {
            replaying--;
            forget(key);
          }
        });
      }
      // Without storage this page carries them on (its own leaving keeps
      // them again), so they are not left twice.
      if (!db) forget(key);
    }
    settled = true;
    show();
  })();

  function forget(key) {
    try {
      localStorage.removeItem(key);
    } catch (e) {
      console.warn('looplab: local storage:', e);
    }
  }

  // A storage that does not answer now keeps the view as it is: the
  // program starts on what this page has, and the page stores on.
  let loading = null;
  function load() {
    if (!loading) {
      loading = ready.then(reload).catch((e) => {
        console.warn('looplab: what other tabs stored could not be read:', e);
      }).finally(() => { loading = null; });
    }
    return loading;
  }

  if (channel) channel.onmessage = () => { load(); };

  // ---- A run's folder --------------------------------------------------------

  let attached = null;   // {run, FS, home, unlink, known, alias, ours}: the run the page shows

  // The instance's FS calls these through its own object, so wrapping them
  // there sees every close, rename and removal the program makes.
  function attach(run, FS, home) {
    const known = folderFiles();                   // the folder's kept files as last seen
    const ours = new Set(known.keys());            // found at the start or written by the run
    const alias = new Map();                       // a picture's name here -> its stored name
    for (const [name, bytes] of known) FS.writeFile(home + '/' + name, bytes);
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
        bytes = new Uint8Array(FS.readFile(path));
      } catch (e) {
        return;  // gone again at once: the removal says so
      }
      written(name, bytes);
    };
    const written = (name, bytes) => {
      const before = known.get(name) || new Uint8Array(0);
      const had = known.has(name);
      known.set(name, bytes);
      if (name === PRINTER) {
        // The printer appends: only the new report goes to storage.
        if (bytes.length >= before.length && sameBytes(before, bytes, before.length)) {
          if (bytes.length > before.length) persist(change('append', PRINTER, bytes.slice(before.length)));
        } else {
          persist(change('replace', PRINTER, bytes));
        }
        return;
      }
      if (had && before.length === bytes.length && sameBytes(before, bytes, bytes.length)) return;
      const stored = alias.get(name) || name;
      const fresh = isPicture(name) && !ours.has(name);
      ours.add(name);
      const c = change('put', stored, bytes, fresh);
      persist(c, (ok, where) => {
        if (!ok || where === stored) return;
        alias.set(name, where);
        // Shown as stored: the other tab's picture and this one renumbered.
        load();
      });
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
      if (name && run.active && known.has(name)) {
        known.delete(name);
        persist(change('remove', alias.get(name) || name, null));
      }
      return r;
    };
    attached = { run, FS, home, unlink: (p) => unlink.call(FS, p), known, alias, ours };
    // The PrtSc button goes with the end of the run.
    const ended = run.ended;
    run.ended = function () {
      const r = ended.apply(this, arguments);
      show();
      return r;
    };
    show();
  }

  function clearAll() {
    clears++;
    persist(change('clear', null, null));
    // The running program's folder loses them too, so its next report
    // starts a fresh printer file and its next picture is a new one.
    const a = attached;
    if (a && a.run.active && a.run.state !== 'ended') {
      for (const name of a.FS.readdir(a.home)) {
        if (isKept(name)) {
          try {
            a.unlink(a.home + '/' + name);
          } catch (e) {
            console.warn('looplab: the run\'s copy of a kept file could not be removed:', name, e);
          }
        }
      }
      a.known.clear();
      a.alias.clear();
      a.ours.clear();
    }
  }

  function sameBytes(a, b, length) {
    if (a.length < length || b.length < length) return false;
    for (let i = 0; i < length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // ---- The page's own files ----------------------------------------------------

  function pageFetch(name) {
    const embedded = window.looplabEmbedded;
    if (embedded && Object.prototype.hasOwnProperty.call(embedded, name)) {
      const bytes = fromBase64(embedded[name]);
      const type = name.endsWith('.wasm') ? 'application/wasm' : 'application/octet-stream';
      return Promise.resolve(new Response(bytes, { headers: { 'Content-Type': type } }));
    }
    return fetch(name);
  }

  // ---- The panel -------------------------------------------------------------

  const $ = (id) => document.getElementById(id);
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

  // A report as text to read on the page: its own lines, a page break as a
  // rule; decoded once (CP866 is one byte a character, so the reports
  // decode one by one as the whole file would).
  const texts = new WeakMap();   // a report's bytes -> [utf8 text, text shown]
  function reportTexts(r) {
    let t = texts.get(r.bytes);
    if (!t) {
      const text = cp866.decode(r.bytes);
      t = [text, text.replace(/\r\n/g, '\n').replace(/\f/g, '\n' + '─'.repeat(40) + '\n')];
      texts.set(r.bytes, t);
    }
    return t;
  }

  // The offered files in a steady order: the printer's two, out.prn, then
  // the pictures by name and number: [name, parts, type, size].
  function offeredList() {
    const list = [];
    if (reports.length) {
      const size = reports.reduce((n, r) => n + r.bytes.length, 0);
      list.push([PRINTER, reports.map((r) => r.bytes), 'text/plain', size]);
      list.push([PRINTER_UTF8, reports.map((r) => reportTexts(r)[0]), 'text/plain;charset=utf-8', size]);
    }
    if (files.has(LATEST_PRINT)) {
      const b = files.get(LATEST_PRINT).bytes;
      list.push([LATEST_PRINT, [b], 'text/plain', b.length]);
    }
    const pictures = [...files.keys()].filter((n) => isPicture(n) && isOffered(n));
    const key = (n) => { const m = PICTURE.exec(n); return [m[1], Number(m[2])]; };
    pictures.sort((a, b) => {
      const [sa, na] = key(a), [sb, nb] = key(b);
      return sa < sb ? -1 : sa > sb ? 1 : na - nb;
    });
    for (const n of pictures) {
      const b = files.get(n).bytes;
      list.push([n, [b], 'image/png', b.length]);
    }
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

  // The links stay while their file stays the same; the printer's text
  // grows by the reports added at its end.
  let links = new Map();   // name -> {parts, url, li}
  let shownReports = [];   // the reports #printer shows, in order

  const sameParts = (a, b) => a.length === b.length && a.every((p, i) => p === b[i]);

  function draw() {
    if (!document.body) return;
    panel();
    const ul = $('downloads');
    const next = new Map();
    const items = [];
    for (const [name, parts, type, size] of offeredList()) {
      let link = links.get(name);
      if (!link || !sameParts(link.parts, parts)) {
        const li = document.createElement('li');
        const a = document.createElement('a');
        const url = URL.createObjectURL(new Blob(parts, { type }));
        a.href = url;
        a.download = name;
        a.textContent = name;
        li.appendChild(a);
        li.appendChild(document.createTextNode(' ' + describe(name, size)));
        link = { parts, url, li };
      }
      next.set(name, link);
      items.push(link.li);
    }
    for (const [name, link] of links) if (next.get(name) !== link) URL.revokeObjectURL(link.url);
    links = next;
    if (ul.children.length !== items.length || items.some((li, i) => ul.children[i] !== li)) ul.replaceChildren(...items);

    const printer = $('printer');
    if (reports.length) {
      printer.hidden = false;
      const grows = shownReports.length <= reports.length &&
        shownReports.every((r, i) => r.bytes === reports[i].bytes);
      if (!grows) {
        printer.textContent = '';
        shownReports = [];
      }
      if (shownReports.length < reports.length) {
        // A block each: a report added lays out only itself.
        for (const r of reports.slice(shownReports.length)) {
          const block = document.createElement('div');
          block.textContent = reportTexts(r)[1];
          printer.appendChild(block);
        }
        shownReports = reports.slice();
        // The latest report in view.
        printer.scrollTop = printer.scrollHeight;
      }
    } else {
      printer.textContent = '';
      printer.hidden = true;
      shownReports = [];
    }
    const note = $('kept-note');
    if (!names) note.textContent = 'Страница собрана без списка сохраняемых файлов: файлы не сохраняются.';
    else if (storageProblem) note.textContent = storageProblem;
    else if (!reports.length && !files.size) note.textContent = 'Пока ничего не напечатано и не сохранено.';
    else note.textContent = 'Файлы хранятся в браузере для адреса этой страницы.';
    const run = attached && attached.run;
    $('prtsc').hidden = !(run && run.active && run.info && run.info.screen && run.state !== 'ended');
    // The suite's object and settings (loop.js) are drawn from the same files.
    document.dispatchEvent(new CustomEvent('looplab-kept', { detail: { get: (name) => {
      const f = files.get(name);
      return f ? f.bytes : undefined;
    } } }));
  }

  function describe(name, length) {
    const size = length < 1024 ? length + ' байт' : Math.round(length / 1024) + ' КБ';
    if (name === PRINTER) return '— все отчеты, напечатанные до сих пор, в кодировке CP866 (' + size + ')';
    if (name === PRINTER_UTF8) return '— то же в UTF-8';
    if (name === LATEST_PRINT) return '— последняя распечатка (' + size + ')';
    return '— рисунок (' + size + ')';
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', show);
  else show();

  window.looplabKeep = {
    ready,
    load,
    attach,
    isKept,
    get clears() { return clears; },
    fetch: pageFetch,
    // Not before what is stored is loaded: a page left earlier may leave
    // its opening of the storage half done.
    get stored() { return settled && unstored.length === 0 && replaying === 0; },
    storage: { database: DB_NAME, stores: STORES },
  };
})();
