// Measures the page's budgets on this machine (not a test; not run in CI):
// the size of the suite's WebAssembly and loader, and the time from
// navigating to a program's address to its first "waiting", the browser's
// cache warm (the address opened once before).
//
//   NODE_PATH=build-web/test-node/node_modules node platform/web/tests/measure.js [PROGRAM...]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { PAGE_DIR, servePage, launchBrowser } = require('./support');

async function main() {
  const programs = process.argv.slice(2).length ? process.argv.slice(2) : ['trans_tx', 'step_tf', 'osc_main'];
  for (const f of ['suite.wasm', 'suite.js', 'looplab.js', 'fonts.bin']) {
    const p = path.join(PAGE_DIR, f);
    if (fs.existsSync(p)) console.log(`${f}: ${fs.statSync(p).size} bytes`);
  }
  const serving = await servePage();
  const browser = await launchBrowser();
  const page = await browser.newPage();
  // The moment the program first waits, since the navigation began.
  await page.evaluateOnNewDocument(() => {
    const poll = setInterval(() => {
      if (window.looplab && (window.looplab.state === 'waiting' || window.looplab.state === 'ended')) {
        window.firstWait = performance.now();
        clearInterval(poll);
      }
    }, 1);
  });
  try {
    for (const program of programs) {
      const times = [];
      for (let i = 0; i < 6; i++) {
        await page.goto(`${serving.base}?program=${program}`);
        await page.waitForFunction(() => window.firstWait !== undefined, { timeout: 30000 });
        times.push(await page.evaluate(() => window.firstWait));
      }
      // The first opening fills the cache; the rest are warm.
      const warm = times.slice(1).sort((a, b) => a - b);
      console.log(`${program}: first wait ${times[0].toFixed(0)} ms cold, ` +
        `${warm[Math.floor(warm.length / 2)].toFixed(0)} ms warm (median of ${warm.length})`);
    }
  } finally {
    await browser.closeAll();
    serving.server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
