// Measures what a growing printer file costs the page on this machine (not a
// test; not run in CI): the time until N more reports are in the browser's
// storage and on the panel, at the start and after many reports, and how far
// the printer file grows when the page's storage is held to a small quota.
// Each report is trans_tx's native report of a stored dialog, appended to
// PRN.TXT in a run's folder as the printer appends it.
//
//   NODE_PATH=build-web/test-node/node_modules node platform/web/tests/measure_printer.js [REPORTS] [QUOTA_MB]
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ROOT, servePage, launchBrowser, onPrepare } = require('./support');

const NATIVE_BIN = process.env.LOOPLAB_BIN_DIR || path.join(ROOT, 'build/bin');

function nativeReport() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'looplab-measure-'));
  try {
    const printer = path.join(dir, 'prn.txt');
    childProcess.spawnSync(path.join(NATIVE_BIN, 'trans_tx'), [], {
      cwd: dir, input: fs.readFileSync(path.join(ROOT, 'transient_text/tests/dialogs/closed_own.in')),
      env: { PATH: '/usr/bin:/bin', LANG: 'C.UTF-8', LOOPLAB_PRINTER: printer }, timeout: 60000 });
    return fs.readFileSync(printer);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Appends `count` reports one after another, each waited for until stored
// (or until storage says it gave up); resolves to the milliseconds taken.
async function print(page, count) {
  return page.evaluate(async (count) => {
    const FS = window.measureFS;
    const started = performance.now();
    for (let i = 0; i < count; i++) {
      const s = FS.open('/home/web_user/PRN.TXT', 'a');
      FS.write(s, window.measureReport, 0, window.measureReport.length);
      FS.close(s);
      while (!window.looplab.stored && !/недоступно/.test(document.getElementById('kept-note').textContent)) {
        await new Promise((r) => requestAnimationFrame(r));
      }
      // The panel drawn with the report.
      await new Promise((r) => requestAnimationFrame(r));
      if (/недоступно/.test(document.getElementById('kept-note').textContent)) return -1;
    }
    return performance.now() - started;
  }, count);
}

async function main() {
  const reports = Number(process.argv[2] || 1000);
  const quotaMb = Number(process.argv[3] || 2);
  const report = nativeReport();
  console.log(`report: ${report.length} bytes`);
  const serving = await servePage();
  // A browser of its own for each: what the first stored and cleared may
  // still count against the second's quota.
  for (const quota of [0, quotaMb]) {
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage();
      page.on('dialog', (d) => d.accept());
      if (quota) {
        const cdp = await page.createCDPSession();
        await cdp.send('Storage.overrideQuotaForOrigin', { origin: serving.base.replace(/\/$/, ''),
          quotaSize: quota * 1024 * 1024 });
      }
      await onPrepare(page, 'trans_tx', (run, FS) => { window.measureFS = FS; });
      await page.goto(`${serving.base}?program=trans_tx`);
      await page.waitForFunction(() => window.looplab.state === 'waiting', { timeout: 30000 });
      await page.evaluate(() => window.looplabKeep.ready);
      await page.click('#clear-kept');
      await page.waitForFunction(() => window.looplab.stored, { timeout: 30000 });
      await page.evaluate((b64) => {
        window.measureReport = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      }, report.toString('base64'));
      if (!quota) {
        for (let done = 0; done < reports; done += 100) {
          const ms = await print(page, 100);
          if (done === 0 || done + 100 >= reports) console.log(`reports ${done + 1}-${done + 100}: ${(ms / 1000).toFixed(1)} s`);
        }
      } else {
        let done = 0;
        while (done < reports && await print(page, 1) >= 0) done++;
        console.log(`${quota} MB quota: ${done} of ${reports} reports stored, PRN.TXT ${Math.round(done * report.length / 1024)} KB` +
          (done < reports ? ' (then storage gave up)' : ''));
      }
      await page.click('#clear-kept');
      await page.close();
    } finally {
      await browser.closeAll();
    }
  }
  serving.server.close();
}

main().catch((e) => { console.error(e); process.exit(1); });
