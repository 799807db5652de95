// The page's layout at the viewports students have (laptops at scale 1 and
// 2, a phone upright and turned): the canvas as large as the room lets it
// be, whole device pixels a pixel from two up, nearest-neighbour pixels
// below, the panel under it, nothing wider than the viewport, and the same
// after a resize.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { describe, it } = require('node:test');
const { ROOT, openProgram, waitFor, typeLine, useBrowser } = require('./support');
const { canvasPNG } = require('./screens');

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

const VIEWPORTS = [
  { what: 'a 1366x768 laptop', width: 1366, height: 768, deviceScaleFactor: 1 },
  { what: 'a 1280x800 laptop', width: 1280, height: 800, deviceScaleFactor: 1 },
  { what: 'a 1280x800 laptop at scale 2', width: 640, height: 400, deviceScaleFactor: 2 },
  { what: 'a large screen', width: 2560, height: 1440, deviceScaleFactor: 1 },
  { what: 'a phone', width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { what: 'a phone turned', width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
];

// Where the canvas stands and the room it could have: the main column's
// content width, the height from the canvas's top to the viewport's bottom
// less what stands under it on the run's line.
function geometry(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const r = canvas.getBoundingClientRect();
    const main = document.querySelector('main');
    const st = getComputedStyle(main);
    const width = document.documentElement.clientWidth - parseFloat(st.paddingLeft) - parseFloat(st.paddingRight);
    let below = 0;
    for (let e = canvas.nextElementSibling; e; e = e.nextElementSibling) {
      if (e.id === 'keybar' && !e.hidden) below += e.getBoundingClientRect().height;
    }
    const kept = document.getElementById('kept');
    return {
      dpr: window.devicePixelRatio, roomW: canvas.width, roomH: canvas.height,
      w: r.width, h: r.height, left: r.left + window.scrollX, top: r.top + window.scrollY,
      width, height: window.innerHeight - (r.top + window.scrollY) - below,
      overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
      keptTop: kept ? kept.getBoundingClientRect().top + window.scrollY : null,
    };
  });
}

describe('the canvas fills the room it has', () => {
  const web = useBrowser();

  for (const v of VIEWPORTS) {
    it(v.what, async () => {
      const { what, ...viewport } = v;
      await web.page.setViewport(viewport);
      await openProgram(web.page, web.serving.base, 'trans_gr');
      const check = async (label) => {
        const g = await geometry(web.page);
        assert.equal(g.overflow, 0, `${label}: nothing wider than the viewport`);
        assert.ok(g.w <= g.width + 0.5 && g.h <= g.height + 0.5, `${label}: the canvas fits: ${JSON.stringify(g)}`);
        assert.ok(Math.abs(g.w / g.h - g.roomW / g.roomH) < 0.01, `${label}: the room's shape`);
        const k = g.w * g.dpr / g.roomW;
        if (k >= 2) {
          assert.equal(k, Math.round(k), `${label}: a whole factor`);
          const more = (k + 1) / g.dpr;
          assert.ok(g.roomW * more > g.width || g.roomH * more > g.height, `${label}: the largest whole factor`);
        } else {
          // Fractional: it reaches the room's width or height, but for a
          // margin under it.
          assert.ok(g.w + 16 > g.width || g.h + 16 > g.height, `${label}: as large as it fits: ${JSON.stringify(g)}`);
        }
        if (g.keptTop !== null) assert.ok(g.keptTop >= g.top + g.h, `${label}: the panel under the canvas`);
        return g;
      };
      await check(what);
      // Turned or resized: the canvas follows.
      await web.page.setViewport({ ...viewport, width: viewport.height, height: viewport.width });
      // The resize steps run before a frame's animation callbacks.
      await web.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await check(`${what}, turned`);
    });
  }

  it('at a fractional scale the canvas is shown with its own pixels, nearest-neighbour', async () => {
    await web.page.setViewport({ width: 1366, height: 768, deviceScaleFactor: 1 });
    await openProgram(web.page, web.serving.base, 'trans_gr');
    const g = await geometry(web.page);
    assert.ok(g.w / g.roomW > 1 && g.w / g.roomW < 2, 'a fractional scale');
    const own = await canvasPNG(web.page);
    const shot = await web.page.screenshot({ encoding: 'base64',
      clip: { x: g.left, y: g.top, width: Math.floor(g.w), height: Math.floor(g.h) } });
    // Every colour shown is one of the canvas's: no pixel blended from two.
    const foreign = await web.page.evaluate(async (a, b) => {
      const colours = async (url) => {
        const img = new Image();
        img.src = url;
        await img.decode();
        const c = new OffscreenCanvas(img.width, img.height);
        const x = c.getContext('2d');
        x.drawImage(img, 0, 0);
        const d = x.getImageData(0, 0, img.width, img.height).data;
        const set = new Set();
        for (let i = 0; i < d.length; i += 4) set.add(d[i] << 16 | d[i + 1] << 8 | d[i + 2]);
        return set;
      };
      const [mine, shown] = [await colours(a), await colours(b)];
      return { shown: shown.size, foreign: [...shown].filter((c) => !mine.has(c)).length };
    }, own, 'data:image/png;base64,' + shot);
    assert.ok(foreign.shown > 1);
    assert.equal(foreign.foreign, 0);
  });
});

describe('a console program on a phone', () => {
  const web = useBrowser();

  it('keeps every line of trans_tx\'s table whole and its input line in view', async () => {
    await web.page.setViewport(PHONE);
    await openProgram(web.page, web.serving.base, 'trans_tx');
    const lines = fs.readFileSync(path.join(ROOT, 'transient_text/tests/dialogs/closed_copy.in'), 'utf8').split('\n');
    // Up to the table, the program then waiting for its next answer.
    for (const line of lines) {
      const { waits, table } = await web.page.evaluate(() => ({ waits: looplab.waits,
        table: /E-0\d/.test(looplab.terminalText()) }));
      if (table) break;
      await typeLine(web.page, line);
      assert.equal((await waitFor(web.page, waits)).state, 'waiting');
    }
    // Lines drawn in the terminal against the lines of its text: a line
    // broken anywhere (inside a number) would take two.
    await web.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const t = await web.page.evaluate(() => {
      const term = document.getElementById('terminal');
      const text = term.textContent;
      return { lines: text.replace(/\n$/, '').split('\n').length, drawn: Math.round(term.getBoundingClientRect().height /
        parseFloat(getComputedStyle(term).lineHeight)), numbers: /E-0\d/.test(text),
      overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth };
    });
    assert.ok(t.numbers, 'the table is there');
    assert.equal(t.drawn, t.lines);
    assert.equal(t.overflow, 0, 'nothing wider than the phone');
    // The on-screen keyboard takes half the screen: the input line stays in view.
    for (const height of [844, 420]) {
      await web.page.setViewport({ ...PHONE, height });
      await web.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const r = await web.page.evaluate(() => {
        const b = document.getElementById('input').getBoundingClientRect();
        return { top: b.top, bottom: b.bottom, height: window.innerHeight };
      });
      assert.ok(r.top >= 0 && r.bottom <= r.height, `the input line in view at ${height}: ${JSON.stringify(r)}`);
    }
  });
});
