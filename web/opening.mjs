// Writes the game's opening into the page at build time: all the game writes
// before it first waits for a reply (the player's name, the introduction, the
// menu and the prompt), as the page's text shows it, so that the page's first
// paint already shows the game. The page's own game is run under Node with no
// reply; what it wrote when it first asks for one is the opening.
//
// usage: node opening.mjs GAME_FOLDER OUTPUT [OPTION...]
// GAME_FOLDER holds the page's rozbitek.js and rozbitek.wasm; OUTPUT gets
// {"paragraph": HTML, "prompt": HTML}: the log's first paragraph and the
// prompt beside the reply. The OPTIONs are the game's, as the page starts it
// (--lang=CODE for a page in another language than Polish).
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import vm from 'node:vm';
import { Lines, leftOut, rules, shortened } from './page/lines.js';
import { LONGEST_SHOWN_PROMPT } from './page/text.js';
import { commandLine } from './page/command-line.js';

const [folder, output, ...options] = process.argv.slice(2);

// The loader is built for a page; it asks the page's location only for where
// its WebAssembly is, which is handed to it here.
const context = vm.createContext({ WebAssembly, TextDecoder, setTimeout, clearTimeout, performance,
  self: { location: { href: 'file:///' } } });
vm.runInContext(`${readFileSync(join(folder, 'rozbitek.js'), 'utf8')}\nthis.createRozbitek = createRozbitek;`, context);
const wasm = readFileSync(join(folder, 'rozbitek.wasm'));

const opening = await new Promise((resolve, reject) => {
  const written = [];
  const decoder = new TextDecoder();
  context.createRozbitek({
    pageConsole: {
      take: () => null,
      // The game waits: the opening is whole, and the game is left waiting.
      whenTyped: () => {
        resolve(written.join('') + decoder.decode());
        return new Promise(() => {});
      },
      write: (fd, bytes) => {
        if (fd !== 1) {
          reject(new Error(`the game wrote to its standard error: ${decoder.decode(bytes)}`));
        }
        written.push(decoder.decode(bytes, { stream: true }));
      },
    },
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(wasm, imports).then(({ instance, module }) => receive(instance, module), reject);
      return {};
    },
  }).then((game) => game.ccall('main', 'number', ['number', 'number'], commandLine(game, options), { async: true }))
    .then((status) => reject(new Error(`the game ended (status ${status}) without asking for a reply`)), reject);
});

// As the page's text draws an answer (text.js): the rules hidden from
// screen readers, long lines shortened.
const escaped = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
  .replace(/\u00a0/g, '&nbsp;');
const html = (parts) => parts.map((part) => (typeof part === 'string' ? escaped(part)
  : `<span class="omitted" data-omitted="${part.omitted}"> [${escaped(leftOut(part.omitted))}] </span>`)).join('');
const lines = new Lines();
lines.written(opening);
const answer = lines.answer();
if (!answer) {
  throw new Error('the game asked for a reply before it wrote a whole line');
}
let paragraph = '';
for (const part of rules(answer.lines)) {
  paragraph += part.rule ? `<span aria-hidden="true"><span class="rule">${escaped(part.rule)}</span>\n</span>`
    : escaped(part.text);
}
writeFileSync(output, JSON.stringify({ paragraph, prompt: html(shortened(lines.partial, LONGEST_SHOWN_PROMPT)) }));
