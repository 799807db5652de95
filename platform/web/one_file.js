// Writes the whole page as one file that opens from disk with no server and
// no network: the style and scripts written into the HTML, suite.wasm and
// fonts.bin carried in it as base64 (window.looplabEmbedded, which keep.js
// hands to the page instead of fetching them).
//
//   node one_file.js PAGE_FOLDER OUTPUT.html
//
// A reference to any other file of the folder is an error: the copy would
// not open where there is nothing beside it.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const [folder, output] = process.argv.slice(2);
if (!folder || !output) {
  console.error('usage: node one_file.js PAGE_FOLDER OUTPUT.html');
  process.exit(1);
}
const read = (name) => fs.readFileSync(path.join(folder, name));

// Text inside <script> or <style> ends at the first "</script" or "</style";
// "<!--" may change how a script is read.  Both are escaped, which in
// JavaScript and CSS source means the same.
const inScript = (text) => text.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');
const inStyle = (text) => text.replace(/<\/(style)/gi, '<\\/$1');

let html = read('index.html').toString('utf8');
html = html.replace(/<link rel="stylesheet" href="([^"]+)">/g,
  (_, name) => `<style>\n${inStyle(read(name).toString('utf8'))}</style>`);
html = html.replace(/<script src="([^"]+)"><\/script>/g,
  (_, name) => `<script>\n${inScript(read(name).toString('utf8'))}</script>`);

const embedded = {};
for (const name of ['suite.wasm', 'fonts.bin']) {
  if (fs.existsSync(path.join(folder, name))) embedded[name] = read(name).toString('base64');
}
if (!embedded['suite.wasm']) {
  console.error(`one_file.js: no suite.wasm in ${folder}`);
  process.exit(1);
}
const first = html.indexOf('<script>');
if (first < 0) {
  console.error('one_file.js: index.html has no script');
  process.exit(1);
}
html = html.slice(0, first) + `<script>window.looplabEmbedded = ${JSON.stringify(embedded)};</script>\n` +
  html.slice(first);

// Only links within the page (a query, a fragment) and data: addresses may stay.
const outside = /\s(?:src|href)="(?![?#]|data:)[^"]*"/.exec(html.replace(/<script>[\s\S]*?<\/script>/g, ''));
if (outside) {
  console.error(`one_file.js: index.html still refers to a file beside it:${outside[0]}`);
  process.exit(1);
}

const tmp = output + '.tmp';
fs.writeFileSync(tmp, html);
fs.renameSync(tmp, output);
