// The suite's object and its controllers' settings on the page: the files
// the programs hand each other (w.dat, PID.dat, PI_D.dat, I_PD.dat, kept by
// keep.js) shown one line each, with the programs that open on them.
// keep.js tells this script when its files change ('looplab-kept', with a
// function that gives a kept file's bytes or undefined).
'use strict';

(function () {
  const SUPERSCRIPT = ['', '', '²', '³', '⁴', '⁵', '⁶', '⁷', '⁸', '⁹'];
  const CONTROLLERS = [['PID.dat', 'ПИД'], ['PI_D.dat', 'ПИ-Д'], ['I_PD.dat', 'И-ПД']];
  const OPEN = ['trans_gr', 'afc_m', 'osc_main'];

  // The numbers of a file, the first word of each line; null where a line
  // does not begin with one (the programs then say they cannot read it).
  function numbers(bytes) {
    const out = [];
    for (const line of new TextDecoder('ascii').decode(bytes).split('\n')) {
      const word = line.trim().split(/\s+/)[0];
      if (word === '') continue;
      const v = Number(word);
      if (!Number.isFinite(v)) return null;
      out.push(v);
    }
    return out;
  }

  // A value as a student reads it: 1.2000000000E+00 is 1.2.
  const text = (v) => String(Number(v.toPrecision(10))).replace('-', '−');

  // c0 + c1 s + c2 s² ..., terms of 0 left out.
  function polynomial(c) {
    let out = '';
    c.forEach((v, k) => {
      if (v === 0) return;
      const size = Math.abs(v);
      const power = k === 0 ? '' : 's' + SUPERSCRIPT[k];
      const term = (size === 1 && k > 0 ? '' : text(size)) + power;
      out += out === '' ? (v < 0 ? '−' : '') + term : (v < 0 ? ' − ' : ' + ') + term;
    });
    return out === '' ? '0' : out;
  }
  const grouped = (p) => (/ [+−] /.test(p) ? `(${p})` : p);

  // "W(s) = 1.2·e^(−0.8s) / (1 + 4s + 3s²)", or null for a file the
  // programs would not read.
  function objectLine(bytes) {
    const v = numbers(bytes);
    if (!v || v.length < 2) return null;
    const [m, n] = v;
    if (!Number.isInteger(m) || !Number.isInteger(n) || m < 0 || n < 0 || m > 6 || n > 6) return null;
    if (v.length < m + n + 6) return null;
    const b = v.slice(2, 3 + m), a = v.slice(3 + m, 4 + m + n);
    const [K, tau] = v.slice(4 + m + n, 6 + m + n);
    const numerator = polynomial(b), denominator = polynomial(a);
    let top = numerator === '1' ? text(K) : K === 1 ? grouped(numerator) : `${text(K)}·${grouped(numerator)}`;
    if (tau !== 0) {
      const delay = `e^(${tau > 0 ? '−' : ''}${text(Math.abs(tau))}s)`;
      top = top === '1' ? delay : `${top}·${delay}`;
    }
    return denominator === '1' ? `W(s) = ${top}` : `W(s) = ${top} / ${grouped(denominator)}`;
  }

  function settingsLine(name, bytes) {
    const v = numbers(bytes);
    if (!v || v.length < 4) return null;
    return `${name}: fр = ${text(v[0])}, K0 = ${text(v[1])}, K1 = ${text(v[2])}, K2 = ${text(v[3])}`;
  }

  function section() {
    let s = document.getElementById('suite-loop');
    if (s) return s;
    const style = document.createElement('style');
    style.textContent = '#suite-loop h2 { font-size: 18px; margin: 8px 0; }';
    document.head.appendChild(style);
    s = document.createElement('section');
    s.id = 'suite-loop';
    s.hidden = true;
    s.innerHTML = '<h2>Объект и настройки регуляторов</h2><ul id="suite-loop-lines"></ul>' +
      '<p id="suite-loop-open">Открыть на них: ' +
      OPEN.map((p) => `<a href="?program=${p}">${p}</a>`).join(', ') + '</p>';
    const kept = document.getElementById('kept');
    const main = document.querySelector('main') || document.body;
    if (kept && kept.parentNode) kept.parentNode.insertBefore(s, kept);
    else main.appendChild(s);
    return s;
  }

  function draw(get) {
    const lines = [];
    const w = get('w.dat');
    if (w) lines.push(objectLine(w) || 'w.dat: файл не прочитан');
    for (const [file, name] of CONTROLLERS) {
      const bytes = get(file);
      if (bytes) lines.push(settingsLine(name, bytes) || `${file}: файл не прочитан`);
    }
    const s = section();
    const ul = s.querySelector('#suite-loop-lines');
    ul.textContent = '';
    for (const line of lines) {
      const li = document.createElement('li');
      li.textContent = line;
      ul.appendChild(li);
    }
    s.hidden = lines.length === 0;
  }

  document.addEventListener('looplab-kept', (e) => draw(e.detail.get));
  window.looplabLoop = { objectLine, settingsLine };
})();
