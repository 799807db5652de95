// Screen programs in the page against their native headless runs: the same
// key script typed into both, and the page's screen at each "@dump NAME"
// compared with the native dump, decoded pixel for pixel.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { waitFor } = require('./support');

const NATIVE_BIN = process.env.LOOPLAB_BIN_DIR || path.join(__dirname, '../../../build/bin');

// The page's names of the script's named keys.
const KEYS = { up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight', enter: 'Enter',
  esc: 'Escape', backspace: 'Backspace', space: 'Space', tab: 'Tab', home: 'Home', end: 'End',
  pgup: 'PageUp', pgdn: 'PageDown', ins: 'Insert', del: 'Delete' };
for (let i = 1; i <= 10; i++) KEYS['f' + i] = 'F' + i;

// A key script as steps: {key}, {text} (typed characters) or {dump}.
function parseScript(script) {
  const steps = [];
  for (const raw of script.split('\n')) {
    const line = raw.replace(/(^|\s)#.*$/, '');
    const re = /"((?:[^"\\]|\\.)*)"|(@dump)\s+(\S+)|(\S+)/g;
    let m;
    while ((m = re.exec(line))) {
      if (m[1] !== undefined) steps.push({ text: m[1].replace(/\\(.)/g, '$1') });
      else if (m[2]) steps.push({ dump: m[3] });
      else {
        const [name, times] = m[4].split('*');
        const key = KEYS[name.toLowerCase()];
        if (!key) throw new Error('key script: ' + m[4]);
        for (let i = 0; i < Number(times || 1); i++) steps.push({ key });
      }
    }
  }
  return steps;
}

// The native program headless with the script: its dumps (NAME -> PNG bytes),
// status and stderr.
function runNativeScreens(program, script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `looplab-native-${program}-`));
  try {
    fs.writeFileSync(path.join(dir, 'keys.txt'), script);
    const r = childProcess.spawnSync(path.join(NATIVE_BIN, program), [], {
      cwd: dir, timeout: 120000,
      env: { PATH: '/usr/bin:/bin', LANG: 'C.UTF-8', LOOPLAB_DISPLAY: 'headless', LOOPLAB_KEYS: 'keys.txt',
        LOOPLAB_DUMP: 'dumps', LOOPLAB_PRINTER: path.join(dir, 'prn.txt') },
    });
    const dumps = {};
    const folder = path.join(dir, 'dumps');
    for (const f of fs.existsSync(folder) ? fs.readdirSync(folder) : []) {
      if (f.endsWith('.png')) dumps[f.slice(0, -4)] = fs.readFileSync(path.join(folder, f));
    }
    return { status: r.status, stderr: r.stderr.toString('utf8'), dumps };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Types the script into the page, one key at a time, each followed by the
// program's next wait; the page's screen at each dump, as a data URL.  With
// `shown`, also what the canvas shows then: its own pixels read back once
// the page has painted, as a PNG data URL in shown[NAME].
async function runPageScreens(page, script, shown = null) {
  const screens = {};
  for (const step of parseScript(script)) {
    if (step.dump) {
      screens[step.dump] = await page.evaluate(() => looplab.screenPNG());
      if (shown) shown[step.dump] = await canvasPNG(page);
      continue;
    }
    const chars = step.key ? [null] : [...step.text];
    for (const c of chars) {
      const { state, waits } = await page.evaluate(() => ({ state: looplab.state, waits: looplab.waits }));
      if (state === 'ended') break;
      if (c === null) await page.keyboard.press(step.key);
      else await page.keyboard.sendCharacter(c);
      await waitFor(page, waits);
    }
  }
  return screens;
}

// Decodes a picture (a data URL) and a native PNG in the page and counts
// the pixels that differ.  Plain: the two the same size, else -1.  On the
// canvas: the dump in the middle of the picture's room, black and opaque
// around it, else -1 when it does not fit.
async function differing(page, dataUrl, pngBytes, onCanvas) {
  const other = 'data:image/png;base64,' + Buffer.from(pngBytes).toString('base64');
  return page.evaluate(async (a, b, onCanvas) => {
    const decode = async (url) => {
      const img = new Image();
      img.src = url;
      await img.decode();
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, img.width, img.height);
    };
    const [room, dump] = [await decode(a), await decode(b)];
    let n = 0;
    if (!onCanvas) {
      if (room.width !== dump.width || room.height !== dump.height) return -1;
      for (let i = 0; i < room.data.length; i += 4) {
        if (room.data[i] !== dump.data[i] || room.data[i + 1] !== dump.data[i + 1] ||
            room.data[i + 2] !== dump.data[i + 2]) n++;
      }
      return n;
    }
    if (dump.width > room.width || dump.height > room.height) return -1;
    const x0 = (room.width - dump.width) >> 1, y0 = (room.height - dump.height) >> 1;
    for (let y = 0; y < room.height; y++) {
      for (let x = 0; x < room.width; x++) {
        const i = 4 * (y * room.width + x);
        const inside = x >= x0 && x < x0 + dump.width && y >= y0 && y < y0 + dump.height;
        const j = 4 * ((y - y0) * dump.width + (x - x0));
        const want = inside ? [dump.data[j], dump.data[j + 1], dump.data[j + 2]] : [0, 0, 0];
        if (room.data[i] !== want[0] || room.data[i + 1] !== want[1] || room.data[i + 2] !== want[2] ||
            room.data[i + 3] !== 255) n++;
      }
    }
    return n;
  }, dataUrl, other, onCanvas);
}

// Two pictures of the same size: the pixels that differ (-1 when the sizes differ).
const differingPixels = (page, dataUrl, pngBytes) => differing(page, dataUrl, pngBytes, false);

// The canvas's own pixels once the picture drawn so far is on it, the
// cursor in its visible phase (as the dumps have it).
async function canvasPNG(page) {
  return page.evaluate(async () => {
    await looplab.painted(true);
    return document.getElementById('screen').toDataURL('image/png');
  });
}

// Compares what the canvas showed (canvasPNG) with a native dump: the dump
// in the middle of the canvas's room, black around it.  The pixels that
// differ, or -1 when the dump does not fit the room.
const differingOnCanvas = (page, canvasUrl, pngBytes) => differing(page, canvasUrl, pngBytes, true);

module.exports = { KEYS, parseScript, runNativeScreens, runPageScreens, differingPixels, canvasPNG, differingOnCanvas };
