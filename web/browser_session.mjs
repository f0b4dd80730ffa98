// Plays one game in the page, in headless Chromium, and reports what the
// game wrote, its exit status and the screen as a screen reader reads it.
// The request comes as JSON on standard input: {url, chromium, replies}
// hands the game raw bytes, as a pipe would; {url, chromium, keys} types
// them key by key. With again: true, Enter is pressed once the game has
// ended, and the new game's first screen is reported too. The report is
// JSON on standard output. A viewport, [width, height], sizes the window.
import { chromium } from 'playwright-core';

const CHROMIUM_FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

async function readRequest() {
  const chunks = [];
  for await (const chunk of process.stdin) chunks.push(chunk);
  return JSON.parse(Buffer.concat(chunks).toString());
}

function gameState() {
  return {
    output: window.rozbitek.output,
    errors: window.rozbitek.errors,
    status: window.rozbitek.status,
    statusLine: document.getElementById('status').textContent,
    title: document.title,
    layout: (() => {
      const screen = document.getElementById('screen');
      const terminal = document.querySelector('#terminal .xterm-screen');
      return {
        overflowX: getComputedStyle(screen).overflowX,
        scrollWidth: screen.scrollWidth,
        clientWidth: screen.clientWidth,
        terminalWidth: Math.ceil(terminal.getBoundingClientRect().width),
      };
    })(),
  };
}

// The terminal draws, and its screen-reader rows follow, a frame or more after
// the game writes (later still on a busy machine): the screen is read once its
// last row shows the last line the game wrote.
async function drawnScreen(page) {
  await page.waitForFunction(() => {
    const written = new TextDecoder().decode(new Uint8Array(window.rozbitek.output));
    const lastLine = written.trimEnd().split('\n').pop();
    const rows = window.rozbitek.screen().map((row) => row.replace(/\u00a0/g, ' ').trimEnd());
    return rows.filter((row) => row !== '').pop() === lastLine;
  }, null, { timeout: 20000 }).catch(() => {});
  return page.evaluate(() => window.rozbitek.screen());
}

const request = await readRequest();
const browser = await chromium.launch({ executablePath: request.chromium, args: CHROMIUM_FLAGS });
try {
  const [width, height] = request.viewport || [1280, 800];
  const page = await browser.newPage({ viewport: { width, height } });
  const opened = Date.now();
  await page.goto(request.url);
  await page.waitForFunction(() => window.rozbitek && window.rozbitek.waiting);
  const firstPromptMs = Date.now() - opened;
  if (request.replies) {
    await page.evaluate((bytes) => {
      window.rozbitek.feed(bytes);
      window.rozbitek.end();
    }, request.replies);
  } else {
    await page.click('#terminal');
    for (const key of request.keys) await page.keyboard.press(key);
  }
  await page.waitForFunction(() => window.rozbitek.status !== null);
  const report = { firstPromptMs, ...(await page.evaluate(gameState)), screen: await drawnScreen(page) };
  if (request.again) {
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.rozbitek.status === null && window.rozbitek.waiting);
    report.again = await page.evaluate(gameState);
  }
  process.stdout.write(JSON.stringify(report));
} finally {
  await browser.close();
}
