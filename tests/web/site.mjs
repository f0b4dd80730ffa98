// The site a test plays: a copy of the built site (ROZBITEK_SITE), served by
// served_site.py beside the site's own server for as long as the test file
// runs, with the controls only tests need (the network cut, a release
// published) and the server's log of requests.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

// The languages the game speaks beside Polish, as po/LINGUAS lists them:
// known as a test file is read, so that it can write a test for each.
export const LANGUAGES = readFileSync(new URL('../../po/LINGUAS', import.meta.url), 'ascii').split('\n')
  .map((line) => line.trim()).filter((line) => line && !line.startsWith('#'));

// The transcripts' names (tests/transcripts/NAME.in), known as LANGUAGES is.
export const TRANSCRIPT_NAMES = readdirSync(new URL('../transcripts/', import.meta.url))
  .filter((name) => name.endsWith('.in')).map((name) => name.slice(0, -3)).sort();

const SERVER = fileURLToPath(new URL('./served_site.py', import.meta.url));
const python = process.env.ROZBITEK_PYTHON || 'python3';

export async function serveSite(site = process.env.ROZBITEK_SITE) {
  if (!site) throw new Error('no site to serve: ROZBITEK_SITE names the built site');
  const server = spawn(python, [SERVER, site], { stdio: ['pipe', 'pipe', 'inherit'] });
  const first = await new Promise((resolve, reject) => {
    createInterface({ input: server.stdout }).once('line', resolve);
    server.once('exit', (status) => reject(new Error(`the site's server ended with status ${status}`)));
  });
  const { url } = JSON.parse(first);
  const ask = async (path) => {
    const answer = await fetch(new URL(path, url));
    if (!answer.ok) throw new Error(`${path}: ${answer.status}`);
    return answer;
  };
  return {
    url,
    // GET /__offline, /__online, /__reset, /__new_version...: see served_site.py.
    control: (path) => ask(path).then(() => undefined),
    // Every request since the last reset: [path, status, bytes sent].
    requests: () => ask('/__requests').then((answer) => answer.json()),
    stop: () => new Promise((resolve) => {
      server.once('exit', resolve);
      server.stdin.end();
    }),
  };
}

// The game's transcripts and texts, as tests/common.py reads them: each case's
// replies and the bytes it must write in each language, as Latin-1 text.
let transcripts = null;
export async function readTranscripts() {
  if (!transcripts) {
    const common = fileURLToPath(new URL('../common.py', import.meta.url));
    const reader = spawn(python, [common, '--json'], { stdio: ['ignore', 'pipe', 'inherit'] });
    const chunks = [];
    for await (const chunk of reader.stdout) chunks.push(chunk);
    transcripts = JSON.parse(Buffer.concat(chunks).toString('utf8'));
  }
  return transcripts;
}

// What a terminal shows of a game that wrote EXPECTED: what was typed at each
// PROMPT in turn (TYPED) echoed after it, ended by the Enter that sent it.
export function terminalScreen(expected, typed, prompt) {
  const [shown, ...rest] = expected.split(prompt);
  return shown + rest.map((part, at) => (at < typed.length ? `${prompt}${typed[at]}\n${part}` : `${prompt}${part}`)).join('');
}

// What a terminal shows once the replies TYPED are answered, the game waiting
// at its next PROMPT: the game that wrote EXPECTED played so far.
export function screenAfter(expected, typed, prompt) {
  return terminalScreen(`${expected.split(prompt).slice(0, typed.length + 1).join(prompt)}${prompt}`, typed, prompt);
}
