// What the page's tests share: the built page served on this machine, one
// headless Chromium (Debian's, found on PATH or in LOOPLAB_CHROMIUM), the
// native programs' runs to compare with, and the waits on window.looplab.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { after, before } = require('node:test');
const puppeteer = require('puppeteer-core');

const ROOT = path.resolve(__dirname, '../../..');
const PAGE_DIR = process.env.LOOPLAB_WEB_PAGE_DIR || path.join(ROOT, 'build-web/page');
const NATIVE_BIN = process.env.LOOPLAB_BIN_DIR || path.join(ROOT, 'build/bin');

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.bin': 'application/octet-stream' };

// Serves the page folder on 127.0.0.1 at a free port; resolves to its address.
function servePage() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = path.join(PAGE_DIR, name);
    if (!file.startsWith(PAGE_DIR + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ server, base: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

function findChromium() {
  if (process.env.LOOPLAB_CHROMIUM) return process.env.LOOPLAB_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch (e) { /* next */ }
    }
  }
  throw new Error('no chromium on PATH (LOOPLAB_CHROMIUM names one)');
}

async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'looplab-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`];
  // Chromium will not start as root with its sandbox; nobody else loses it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // headless: false only keeps puppeteer from adding a headless flag of its
  // own: the browser runs headless by --headless above.
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: false, args });
  // The page asks before it is left while a program runs; the tests leave
  // such pages all the time, and say yes, unless a test of its own answers
  // the page's questions.
  browser.on('targetcreated', async (target) => {
    if (target.type() !== 'page') return;
    const tab = await target.page().catch(() => null);
    if (!tab) return;
    tab.on('dialog', (d) => {
      if (d.type() === 'beforeunload' && tab.listenerCount('dialog') === 1) d.accept().catch(() => {});
    });
  });
  // Closes the browser, then removes its profile.
  browser.closeAll = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
  };
  return browser;
}

// Opens a program's address and waits until it first waits (or ends).
async function openProgram(page, base, program) {
  await page.goto(`${base}?program=${encodeURIComponent(program)}`);
  await waitFor(page, 0);
}

// Waits until the program has waited more than `after` times, or ended.
async function waitFor(page, after) {
  await page.waitForFunction((n) => window.looplab.state === 'ended' ||
    (window.looplab.state === 'waiting' && window.looplab.waits > n), { timeout: 30000, polling: 'raf' }, after);
  return page.evaluate(() => ({ state: looplab.state, waits: looplab.waits, exitStatus: looplab.exitStatus }));
}

// Types a line into the page's input field as a driver enters text (no key
// events for its characters) and ends it with the Enter key.
async function typeLine(page, line) {
  if (line !== '') await page.keyboard.sendCharacter(line);
  await page.keyboard.press('Enter');
}

// The native program run with stdin from a file in a fresh folder, UTF-8 on
// the terminal and the printer going to a file there.
function runNative(program, inputFile) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `looplab-native-${program}-`));
  try {
    const r = childProcess.spawnSync(path.join(NATIVE_BIN, program), [], {
      cwd: dir,
      input: inputFile ? fs.readFileSync(inputFile) : Buffer.alloc(0),
      env: { PATH: '/usr/bin:/bin', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8',
        LOOPLAB_PRINTER: path.join(dir, 'prn.txt') },
      timeout: 60000,
    });
    return { status: r.status, stdout: r.stdout.toString('utf8'), stderr: r.stderr.toString('utf8') };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A served page and one browser for a suite of tests, with a tab unless
// { tab: false }; call in a describe, use the fields inside its tests.
function useBrowser({ tab = true } = {}) {
  const web = {};
  before(async () => {
    web.serving = await servePage();
    web.browser = await launchBrowser();
    if (tab) web.page = await web.browser.newPage();
  });
  after(async () => {
    if (web.browser) await web.browser.closeAll();
    if (web.serving) web.serving.server.close();
  });
  return web;
}

// Calls fn(run, FS, ENV, arg) in the tab's page once the page has prepared
// an instance of the named program, before its main starts (fn is sent to
// the page as its source, so it may use only its arguments).
async function onPrepare(tab, program, fn, arg) {
  await tab.evaluateOnNewDocument((program, source, arg) => {
    const hook = (0, eval)(`(${source})`);
    let factory;
    Object.defineProperty(window, 'LooplabSuite', {
      configurable: true,
      set(f) { factory = f; },
      get() {
        return (module) => {
          const run = module.looplabPage;
          const prepare = run.prepare.bind(run);
          run.prepare = (FS, ENV) => {
            prepare(FS, ENV);
            if (run.program === program) hook(run, FS, ENV, arg);
          };
          return factory(module);
        };
      },
    });
  }, program, fn.toString(), arg);
}

// Types every line of the dialog at the program's waits; returns what the
// page showed with the echoes taken out, and how it ended.
// { untilEnd: true }: a program that ends before the last line has its rest
// left unread, as natively.
async function runDialog(page, base, program, lines, { untilEnd = false } = {}) {
  await openProgram(page, base, program);
  let shown = await page.evaluate(() => looplab.terminalText());
  let withoutEchoes = shown;
  for (const line of lines) {
    const before = await page.evaluate(() => ({ state: looplab.state, waits: looplab.waits }));
    if (untilEnd && before.state === 'ended') break;
    assert.equal(before.state, 'waiting', `the program ended with input left: ${JSON.stringify(line)}`);
    await typeLine(page, line);
    await waitFor(page, before.waits);
    const now = await page.evaluate(() => looplab.terminalText());
    const echo = line + '\n';
    assert.ok(now.startsWith(shown + echo),
      `the typed line ${JSON.stringify(line)} is not echoed right after ${JSON.stringify(shown.slice(-80))}`);
    withoutEchoes += now.slice(shown.length + echo.length);
    shown = now;
  }
  const end = await page.evaluate(() => ({ state: looplab.state, exitStatus: looplab.exitStatus,
    stderr: looplab.stderrText() }));
  return { withoutEchoes, ...end };
}

module.exports = { ROOT, PAGE_DIR, servePage, launchBrowser, useBrowser, onPrepare, openProgram, waitFor, typeLine,
  runDialog, runNative };
