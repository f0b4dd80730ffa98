// Plays the page in a real browser, headless, and reports in JSON on standard
// output what the game wrote, its exit status, the screen as a screen reader
// reads it, and whatever else the scenario looks at. Chromium is driven over
// the DevTools protocol, Firefox over WebDriver BiDi, both by puppeteer-core.
//
// The request comes as JSON on standard input: {url, browser ("chromium" or
// "firefox"), executable, phone, scenario, ...}; `phone` lays the page out on
// an emulated phone, 390 by 844 with touch. The scenarios:
//   replies   {replies}: hands the game raw bytes, as a pipe would
//   games     {games}: several such games in turn, "Nowa gra" tapped between
//   keys      {keys, again}: types key by key; with again, Enter after the end
//   inserted  {lines}: each line arrives as text with no key pressed, then Enter
//   touch     {lines, scrollAfter}: taps the keys under the terminal; after
//             scrollAfter lines, drags the terminal back to its first row
//   axe       runs axe-core over the page once the game waits
//   offline   opens the page, cuts the network (GET /__offline), opens it again
//   update    opens the page, has the server publish a new version (GET
//             /__new_version), and opens it until the new version shows
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import puppeteer from 'puppeteer-core';

const CHROMIUM_FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const DESKTOP = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const WAIT_MS = 30000;

async function readRequest() {
  const chunks = [];
  for await (const chunk of process.stdin) chunks.push(chunk);
  return JSON.parse(Buffer.concat(chunks).toString());
}

function launch(request) {
  if (request.browser === 'firefox') {
    // An emulated phone in Firefox: a coarse pointer and touch events, as on a phone.
    const phonePrefs = request.phone
      ? { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1, 'dom.w3c_touch_events.enabled': 1 }
      : {};
    return puppeteer.launch({ browser: 'firefox', executablePath: request.executable, headless: true,
      extraPrefsFirefox: phonePrefs });
  }
  return puppeteer.launch({ browser: 'chrome', executablePath: request.executable, headless: true,
    args: CHROMIUM_FLAGS });
}

// Opens the page and waits for the game's first prompt; gives the page and the
// time from opening to that prompt.
async function open(browser, request) {
  const page = await browser.newPage();
  await page.setViewport(request.phone ? PHONE : DESKTOP);
  page.failedRequests = [];
  page.on('response', (response) => {
    if (response.status() >= 400) page.failedRequests.push(`${response.status()} ${response.url()}`);
  });
  const opened = Date.now();
  await page.goto(request.url);
  await page.waitForFunction(() => window.rozbitek && window.rozbitek.waiting, { timeout: WAIT_MS });
  return [page, Date.now() - opened];
}

// Hands the game raw bytes, as a pipe would, and then the end of input.
function feedAll(page, bytes) {
  return page.evaluate((replies) => {
    window.rozbitek.feed(replies);
    window.rozbitek.end();
  }, bytes);
}

function gameState() {
  const textarea = document.querySelector('#terminal textarea');
  const visible = (element) => element && element.getClientRects().length > 0;
  return {
    output: window.rozbitek.output,
    errors: window.rozbitek.errors,
    status: window.rozbitek.status,
    statusLine: document.getElementById('status').textContent,
    title: document.title,
    columns: window.rozbitek.columns(),
    help: [...document.querySelectorAll('main > p')].filter(visible).map((p) => p.textContent).join('\n'),
    input: { label: textarea.getAttribute('aria-label'), inputmode: textarea.getAttribute('inputmode') },
    keys: [...document.querySelectorAll('#keys button, #again')].filter(visible).map((key) => {
      const box = key.getBoundingClientRect();
      return { label: key.textContent, width: box.width, height: box.height };
    }),
    terminalMargins: (() => {
      const box = document.getElementById('terminal').getBoundingClientRect();
      return [box.left, document.documentElement.clientWidth - box.right];
    })(),
    // How much of the terminal's width its place on the page cuts off.
    terminalCutPx: Math.max(0, document.querySelector('#terminal .xterm-screen').getBoundingClientRect().width
      - document.getElementById('screen').clientWidth),
    pageWidth: document.documentElement.scrollWidth,
    windowWidth: window.innerWidth,
    coarsePointer: matchMedia('(pointer: coarse)').matches,
  };
}

// The terminal draws, and its screen-reader rows follow, a frame or more after
// the game writes: the rows are read once the last one shows the end of what
// the game wrote.
async function drawnScreen(page) {
  await page.waitForFunction(() => {
    const written = new TextDecoder().decode(new Uint8Array(window.rozbitek.output)).trimEnd();
    const rows = window.rozbitek.screen().map((row) => row.replace(/\u00a0/g, ' ').trimEnd())
      .filter((row) => row !== '');
    return rows.length > 0 && written.endsWith(rows.pop());
  }, { timeout: WAIT_MS }).catch(() => {});
  return page.evaluate(() => window.rozbitek.screen());
}

async function finished(page) {
  await page.waitForFunction(() => window.rozbitek.status !== null, { timeout: WAIT_MS });
  return { ...(await page.evaluate(gameState)), screen: await drawnScreen(page) };
}

async function tap(page, element) {
  const box = await element.boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

async function tapOrClick(page, request, selector) {
  if (request.phone) await tap(page, await page.$(selector));
  else await page.click(selector);
}

async function tapKey(page, label) {
  const [key] = await page.$$(`xpath/.//div[@id="keys"]/button[normalize-space()="${label}"]`);
  await tap(page, key);
}

// Drags a finger down the terminal until its first row shows, or it no longer moves.
async function dragToTop(page) {
  const box = await (await page.$('#terminal')).boundingBox();
  const x = box.x + box.width / 2;
  const drags = [];
  for (let drag = 0; drag < 40; drag++) {
    const before = await page.evaluate(() => window.rozbitek.firstVisibleRow());
    drags.push(before);
    if (before === 0) break;
    await page.touchscreen.touchStart(x, box.y + 20);
    for (let step = 1; step <= 10; step++) await page.touchscreen.touchMove(x, box.y + 20 + step * (box.height - 40) / 10);
    await page.touchscreen.touchEnd();
    if (await page.evaluate(() => window.rozbitek.firstVisibleRow()) === before) break;
  }
  // The screen-reader rows follow the scrolled rows a frame or two later.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.waitForFunction(() => window.rozbitek.screen()[0] === window.rozbitek.row(0),
    { timeout: WAIT_MS }).catch(() => {});
  return { drags, firstVisibleRow: await page.evaluate(() => window.rozbitek.firstVisibleRow()),
    screen: await page.evaluate(() => window.rozbitek.screen()) };
}

const scenarios = {
  async replies(browser, request) {
    const [page, firstPromptMs] = await open(browser, request);
    await feedAll(page, request.replies);
    return { firstPromptMs, failedRequests: page.failedRequests, ...(await finished(page)) };
  },

  // Every game of `games` in turn on the same page, each started with a tap on
  // "Nowa gra" once the last has ended.
  async games(browser, request) {
    const [page] = await open(browser, request);
    const played = [];
    for (const [at, replies] of request.games.entries()) {
      if (at > 0) {
        await tapOrClick(page, request, '#again');
        await page.waitForFunction(() => window.rozbitek.status === null && window.rozbitek.waiting,
          { timeout: WAIT_MS });
      }
      await feedAll(page, replies);
      await page.waitForFunction(() => window.rozbitek.status !== null, { timeout: WAIT_MS });
      played.push(await page.evaluate(() => ({ output: window.rozbitek.output, errors: window.rozbitek.errors,
        status: window.rozbitek.status })));
    }
    return { played };
  },

  async keys(browser, request) {
    const [page, firstPromptMs] = await open(browser, request);
    await page.click('#terminal');
    for (const key of request.keys) await page.keyboard.press(key);
    const report = { firstPromptMs, failedRequests: page.failedRequests, ...(await finished(page)) };
    if (request.again) {
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.rozbitek.status === null && window.rozbitek.waiting,
        { timeout: WAIT_MS });
      report.again = await page.evaluate(gameState);
    }
    return report;
  },

  async inserted(browser, request) {
    const [page] = await open(browser, request);
    await page.click('#terminal');
    for (const line of request.lines) {
      await page.keyboard.sendCharacter(line);
      await page.keyboard.press('Enter');
    }
    return finished(page);
  },

  async touch(browser, request) {
    const [page] = await open(browser, request);
    let scrolled = null;
    for (const [at, line] of request.lines.entries()) {
      if (at === request.scrollAfter) {
        await page.waitForFunction(() => window.rozbitek.waiting, { timeout: WAIT_MS });
        await drawnScreen(page);
        scrolled = await dragToTop(page);
      }
      for (const digit of line) await tapKey(page, digit);
      await tapKey(page, 'Enter');
    }
    return { scrolled, focused: await page.evaluate(() => document.activeElement.tagName),
      ...(await finished(page)) };
  },

  async axe(browser, request) {
    const [page] = await open(browser, request);
    const require = createRequire(import.meta.url);
    await page.evaluate(readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8'));
    const results = await page.evaluate(() => window.axe.run());
    const report = { violations: results.violations.map((violation) => ({ id: violation.id,
      help: violation.help, nodes: violation.nodes.map((node) => node.html) })),
    failedRequests: page.failedRequests, ...(await page.evaluate(gameState)) };
    if (request.browser === 'chromium') {
      // Whether a phone could add the page to its home screen, as Chromium judges it.
      const session = await page.createCDPSession();
      report.installability = (await session.send('Page.getInstallabilityErrors')).installabilityErrors;
    }
    return report;
  },

  async offline(browser, request) {
    const [first] = await open(browser, request);
    await first.evaluate(() => navigator.serviceWorker.ready);
    await first.close();
    await fetch(new URL('/__offline', request.url));
    const [page] = await open(browser, request);
    await feedAll(page, request.replies);
    return finished(page);
  },

  async update(browser, request) {
    const [first] = await open(browser, request);
    const before = await first.evaluate(() => navigator.serviceWorker.ready
      .then(() => document.querySelector('footer').textContent));
    await first.close();
    await fetch(new URL('/__new_version', request.url));
    const seen = [];
    for (let visit = 0; visit < 6; visit++) {
      const [page] = await open(browser, request);
      seen.push(await page.evaluate(() => document.querySelector('footer').textContent));
      // The page looks for a new version as it opens; one found is fetched in
      // full before the page goes, and then waits until no page of the old
      // version is open.
      await page.waitForFunction(() => navigator.serviceWorker.getRegistration()
        .then((registration) => registration.waiting !== null
          || (registration.installing === null ? false : registration.installing.state !== 'installing')),
      { timeout: 5000, polling: 100 }).catch(() => {});
      await page.close();
      if (seen.at(-1) !== before) break;
    }
    return { before, seen };
  },
};

const request = await readRequest();
const browser = await launch(request);
try {
  const report = await scenarios[request.scenario](browser, request);
  process.stdout.write(JSON.stringify({ browserVersion: await browser.version(), ...report }));
} finally {
  await browser.close();
}
