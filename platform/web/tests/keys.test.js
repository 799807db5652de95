// The page's keys as the programs receive them: every named key of the key
// scripts, pressed in the page, gives the codes the native program gets for
// it (screen_demo echoes each extended key's scan code, " [0 N]"); Ctrl with
// a letter gives the letter's control code; every character of CP866 typed
// gives its byte, CP866 taken from the system's iconv; the cursor blinks on
// the canvas.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, it } = require('node:test');
const { onPrepare, openProgram, waitFor, useBrowser } = require('./support');
const { KEYS, runNativeScreens, differingOnCanvas } = require('./screens');

const NATIVE_BIN = process.env.LOOPLAB_BIN_DIR || path.join(__dirname, '../../../build/bin');

// The codes the page has given the program since the log was started.
const keyLog = (page) => page.evaluate(() => window.keyRun.keyLog.splice(0));

// screen_demo's echo of the named keys, natively: name -> scan code.
function nativeScans(names) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'looplab-native-keys-'));
  try {
    fs.writeFileSync(path.join(dir, 'keys.txt'), names.join(' ') + '\n@dump keys\n');
    childProcess.spawnSync(path.join(NATIVE_BIN, 'screen_demo'), [], {
      cwd: dir, timeout: 60000,
      env: { PATH: '/usr/bin:/bin', LANG: 'C.UTF-8', LOOPLAB_DISPLAY: 'headless', LOOPLAB_KEYS: 'keys.txt',
        LOOPLAB_DUMP: 'dumps' },
    });
    const text = fs.readFileSync(path.join(dir, 'dumps/keys.txt'), 'utf8').replace(/\n/g, '');
    return [...text.matchAll(/\[0 (\d+)\]/g)].map((m) => Number(m[1]));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

describe('the page\'s keys', () => {
  const web = useBrowser();

  async function open() {
    await onPrepare(web.page, 'trans_gr', (run) => {
      run.keyLog = [];
      window.keyRun = run;
    });
    await openProgram(web.page, web.serving.base, 'trans_gr');
    await keyLog(web.page);
  }

  it('every extended key gives the native program\'s scan code', async () => {
    // F10 ends screen_demo with its run-time error; it is the last of the row.
    const names = Object.keys(KEYS).filter((n) => !['enter', 'esc', 'backspace', 'space', 'tab', 'f10'].includes(n));
    const scans = nativeScans(names);
    assert.equal(scans.length, names.length, 'screen_demo echoed every key');
    await open();
    for (const [i, name] of names.entries()) {
      await web.page.keyboard.press(KEYS[name]);
      assert.deepEqual(await keyLog(web.page), [0, scans[i]], name);
    }
    await web.page.keyboard.press('F10');
    assert.deepEqual(await keyLog(web.page), [0, scans[scans.length - 1] + 1], 'F10 follows F9');
  });

  it('Enter, Esc, Backspace, Tab and Space give their ASCII codes; Ctrl with a letter its control code', async () => {
    await open();
    const cases = [['Backspace', 8], ['Tab', 9], ['Space', 32], ['Enter', 13]];
    for (const [key, code] of cases) {
      await web.page.keyboard.press(key);
      assert.deepEqual(await keyLog(web.page), [code], key);
    }
    for (const letter of 'abcdefghijklmnopqrstuvwxyz') {
      await web.page.keyboard.down('Control');
      await web.page.keyboard.press(letter);
      await web.page.keyboard.up('Control');
      // ASCII: Ctrl takes the letter's code to its low five bits.
      assert.deepEqual(await keyLog(web.page), [letter.charCodeAt(0) & 0x1f], `Ctrl-${letter}`);
    }
    await web.page.keyboard.press('Escape');
    assert.deepEqual(await keyLog(web.page), [27], 'Escape');
  });

  it('every character of CP866 typed gives its byte', async () => {
    const bytes = [];
    for (let b = 0x20; b < 0x100; b++) if (b !== 0x7f) bytes.push(b);
    const r = childProcess.spawnSync('iconv', ['-f', 'CP866', '-t', 'UTF-8'], { input: Buffer.from(bytes) });
    assert.equal(r.status, 0, r.stderr.toString());
    const text = r.stdout.toString('utf8');
    assert.equal([...text].length, bytes.length);
    await open();
    // At once, so that no key's effect on the program comes in between.
    await web.page.keyboard.sendCharacter(text);
    assert.deepEqual(await keyLog(web.page), bytes);
  });

  it('the cursor blinks on the canvas: in its hidden phase one cell differs from the dump', async () => {
    // trans_gr's table, its prompt waiting with the cursor on.
    const keys = ['down', 'enter', 'esc', 'down', 'down', 'down', 'down', 'enter', 'right', 'enter', 'enter'];
    const native = runNativeScreens('trans_gr', keys.join(' ') + '\n@dump table\n');
    await open();
    for (const key of keys) {
      const { waits } = await web.page.evaluate(() => ({ waits: looplab.waits }));
      await web.page.keyboard.press(KEYS[key]);
      await waitFor(web.page, waits);
    }
    // Each phase as the canvas shows it, read as soon as the page has
    // painted it (null when it never comes).
    const phase = (visible) => web.page.evaluate((visible) => new Promise((resolve) => {
      const run = window.keyRun;
      const giveUp = setTimeout(() => resolve(null), 10000);
      const look = () => {
        if (run.shownBlink === visible && !run.paintPending) {
          clearTimeout(giveUp);
          resolve(document.getElementById('screen').toDataURL('image/png'));
        } else requestAnimationFrame(look);
      };
      look();
    }), visible);
    const shown = await phase(true);
    assert.ok(shown, 'the visible phase is shown');
    assert.equal(await differingOnCanvas(web.page, shown, native.dumps.table), 0, 'visible');
    const hidden = await phase(false);
    assert.ok(hidden, 'the hidden phase is shown');
    const differ = await differingOnCanvas(web.page, hidden, native.dumps.table);
    // The cursor: its scan lines of one cell, eight pixels wide.
    assert.ok(differ > 0 && differ <= 8 * 16, `hidden: ${differ} pixels differ`);
  });
});
