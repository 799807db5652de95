// Measures the page's budgets on this machine (not a test; not run in CI):
// the size of the suite's WebAssembly and loader, the time from navigating
// to a program's address to its first "waiting", the browser's cache warm
// (the address opened once before), and what a key costs a screen program:
// the time from the key's event to the program's next wait, plus the time
// the page spends putting the picture on the canvas up to the next frame.
//
//   NODE_PATH=build-web/test-node/node_modules node platform/web/tests/measure.js [PROGRAM...]
//   ... measure.js --keys     only the keys' costs
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { PAGE_DIR, servePage, launchBrowser, onPrepare, waitFor } = require('./support');
const { parseScript } = require('./screens');

// The keys measured: a script that leads to the screen, then the key timed,
// pressed `times` times; with a `tail` that ends the program, each time in
// a new start ("Запустить снова": the same compiled module, as a student
// who calculates again has it).
const KEY_COSTS = [
  { what: 'osc_main, Down in the main menu', program: 'osc_main', lead: '', key: 'Down', times: 30 },
  { what: 'trans_gr, Down in the main menu', program: 'trans_gr', lead: '', key: 'Down', times: 30 },
  { what: 'trans_gr, Down in the PID form', program: 'trans_gr', lead: 'Down Enter', key: 'Down', times: 30 },
  { what: 'trans_gr, a digit typed into the PID form', program: 'trans_gr', lead: 'Down Enter', key: '"5"', times: 30 },
  { what: 'afc_m, Down in the main menu', program: 'afc_m', lead: '', key: 'Down', times: 30 },
  { what: "trans_gr, the calculation with three controllers to the first graph", program: 'trans_gr',
    lead: 'Down Down Space Down Space Down Down', key: 'Enter', times: 12, tail: 'Enter*4 Down*5 Enter' },
  { what: 'trans_gr, Enter from the first graph to the second', program: 'trans_gr',
    lead: 'Down Down Space Down Space Down Down Enter', key: 'Enter', times: 12, tail: 'Enter*3 Down*5 Enter' },
];

// In the page: the moment of each key's event and of the wait that follows
// it, and the time the page's animation frames spend after that wait (the
// canvas painted there) and in putImageData.
function instrument() {
  window.keyCost = { keyAt: 0, waitAt: 0, frames: 0, put: 0 };
  const mark = () => { window.keyCost = { keyAt: performance.now(), waitAt: 0, frames: 0, put: 0 }; };
  window.addEventListener('keydown', mark, true);
  window.addEventListener('input', mark, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const t0 = performance.now();
    put.apply(this, args);
    window.keyCost.put += performance.now() - t0;
  };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (fn) => raf((t) => {
    const t0 = performance.now();
    try {
      fn(t);
    } finally {
      const k = window.keyCost;
      if (k.waitAt && t0 >= k.waitAt) k.frames += performance.now() - t0;
    }
  });
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

async function measureKeys(browser, base) {
  for (const c of KEY_COSTS) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(instrument);
    await onPrepare(page, c.program, (run) => {
      const begin = run.waitBegin.bind(run);
      run.waitBegin = () => { window.keyCost.waitAt = performance.now(); begin(); };
    });
    const [step] = parseScript(c.key);
    const costs = [];
    const frames = [];
    const puts = [];
    await page.goto(`${base}?program=${c.program}`);
    await waitFor(page, 0);
    for (const s of parseScript(c.lead)) await press(page, s);
    for (let i = 0; i < c.times; i++) {
      if (c.tail && i > 0) {
        await page.click('#again');
        await page.waitForFunction(() => looplab.state === 'waiting', { polling: 'raf' });
        for (const s of parseScript(c.lead)) await press(page, s);
      }
      await press(page, step);
      // The frame after the key: the picture is on the canvas by its end.
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const k = await page.evaluate(() => window.keyCost);
      costs.push(k.waitAt - k.keyAt);
      frames.push(k.frames);
      puts.push(k.put);
      if (c.tail) {
        for (const s of parseScript(c.tail)) await press(page, s);
        if (await page.evaluate(() => looplab.state) !== 'ended') throw new Error(`${c.what}: the tail did not end it`);
      }
    }
    const total = costs.map((x, i) => x + frames[i]);
    // The first time runs the browser's first, unoptimised code: said apart.
    const first = c.tail ? `; the first ${total.shift().toFixed(1)} ms` : '';
    console.log(`${c.what}: ${median(total).toFixed(1)} ms (median of ${total.length}${first}; ` +
      `to the next wait ${median(costs).toFixed(1)} ms, frames after it ${median(frames).toFixed(1)} ms, ` +
      `putImageData ${median(puts).toFixed(1)} ms; slowest ${Math.max(...total).toFixed(1)} ms)`);
    await page.close();
  }
}

// A step of a key script, followed by the program's next wait.
async function press(page, step) {
  const waits = await page.evaluate(() => looplab.waits);
  if (step.key) await page.keyboard.press(step.key);
  else for (const ch of step.text) await page.keyboard.sendCharacter(ch);
  await waitFor(page, waits);
}

async function main() {
  const args = process.argv.slice(2);
  const keysOnly = args.includes('--keys');
  const named = args.filter((a) => a !== '--keys');
  const programs = keysOnly ? [] : named.length ? named : ['trans_tx', 'step_tf', 'osc_main'];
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
    if (keysOnly || !named.length) await measureKeys(browser, serving.base);
  } finally {
    await browser.closeAll();
    serving.server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
