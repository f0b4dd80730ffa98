// Writes the game's opening into the page at build time: all the game writes
// before it first waits for a reply (the player's name, the introduction, the
// menu and the prompt), as the page's text shows it, so that the page's first
// paint already shows the game. The page's own game is run under Node with no
// reply; what it wrote when it first asks for one is the opening. With it go
// the answers to the first replies a player may send (each single digit the
// game answers and then waits again), so that a reply sent before the game
// has started is answered at once, as the game will answer it.
//
// usage: node opening.mjs GAME_FOLDER OUTPUT [OPTION...]
// GAME_FOLDER holds the page's rozbitek.js and rozbitek.wasm; OUTPUT gets
// {"paragraph": HTML, "prompt": HTML, "ahead": HTML}: the log's first
// paragraph, the prompt beside the reply, and the answers ahead (each a
// <div data-reply="DIGIT"> holding its paragraph and its prompt). The
// OPTIONs are the game's, as the page starts it (--lang=CODE for a page in
// another language than Polish).
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import vm from 'node:vm';
import { Lines, leftOut, rules, shortened } from './page/lines.js';
import { LONGEST_SHOWN_PROMPT } from './page/limits.js';
import { commandLine } from './page/command-line.js';

const [folder, output, ...options] = process.argv.slice(2);

// The loader is built for a page; it asks the page's location only for where
// its WebAssembly is, which is handed to it here.
const context = vm.createContext({ WebAssembly, TextDecoder, setTimeout, clearTimeout, performance,
  self: { location: { href: 'file:///' } } });
vm.runInContext(`${readFileSync(join(folder, 'rozbitek.js'), 'utf8')}\nthis.createRozbitek = createRozbitek;`, context);
const wasm = readFileSync(join(folder, 'rozbitek.wasm'));

// The game run afresh, handed REPLIES one at each wait: what it wrote before
// each wait, and whether it ended after the last instead of waiting again.
function play(replies) {
  return new Promise((resolve, reject) => {
    const waits = [];
    const left = [...replies];
    const decoder = new TextDecoder();
    let written = '';
    let handed = null;
    context.createRozbitek({
      pageConsole: {
        take(length) {
          if (!handed) {
            return null;
          }
          const bytes = handed.subarray(0, length);
          handed = handed.length > length ? handed.subarray(length) : null;
          return bytes;
        },
        whenTyped() {
          waits.push(written + decoder.decode());
          written = '';
          if (left.length === 0) {
            resolve({ waits, ended: false });
            return new Promise(() => {});
          }
          handed = new TextEncoder().encode(left.shift());
          return Promise.resolve();
        },
        write: (fd, bytes) => {
          if (fd !== 1) {
            reject(new Error(`the game wrote to its standard error: ${decoder.decode(bytes)}`));
          }
          written += decoder.decode(bytes, { stream: true });
        },
      },
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(wasm, imports).then(({ instance, module }) => receive(instance, module), reject);
        return {};
      },
    }).then((game) => game.ccall('main', 'number', ['number', 'number'], commandLine(game, options), { async: true }))
      .then(() => resolve({ waits, ended: true }), reject);
  });
}

const first = await play([]);
if (first.ended) {
  throw new Error('the game ended without asking for a reply');
}
const [opening] = first.waits;

// As the page's text draws an answer (text.js): the rules hidden from
// screen readers, long lines shortened.
const escaped = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
  .replace(/\u00a0/g, '&nbsp;');
const html = (parts) => parts.map((part) => (typeof part === 'string' ? escaped(part)
  : `<span class="omitted" data-omitted="${part.omitted}"> [${escaped(leftOut(part.omitted))}] </span>`)).join('');
// An answer's paragraph, as text.js draws it: the line it answers (read
// already as the reply's name) hidden from screen readers, the echoed reply,
// then the game's lines, the rules hidden.
function paragraphOf({ asked, echoed, lines: written }) {
  let paragraph = asked ? `<span aria-hidden="true">${escaped(asked)}</span>` : '';
  paragraph += escaped(echoed);
  for (const part of rules(written)) {
    paragraph += part.rule ? `<span aria-hidden="true"><span class="rule">${escaped(part.rule)}</span>\n</span>`
      : escaped(part.text);
  }
  return paragraph;
}
const promptOf = (lines) => html(shortened(lines.partial, LONGEST_SHOWN_PROMPT));

const lines = new Lines();
lines.written(opening);
const answer = lines.answer();
if (!answer) {
  throw new Error('the game asked for a reply before it wrote a whole line');
}

let ahead = '';
for (const digit of '123456789') {
  const { waits, ended } = await play([`${digit}\n`]);
  if (ended || waits[0] !== opening) {
    continue;
  }
  const after = new Lines();
  after.written(opening);
  after.answer();
  after.carry();
  after.echo(`${digit}\n`);
  after.written(waits[1]);
  const answered = after.answer();
  if (answered) {
    ahead += `<div data-reply="${digit}"><p data-ahead aria-hidden="true">${paragraphOf(answered)}</p>`
      + `<span>${promptOf(after)}</span></div>`;
  }
}
writeFileSync(output, JSON.stringify({ paragraph: paragraphOf(answer), prompt: promptOf(lines), ahead }));
