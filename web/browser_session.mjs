// Plays the page in a real browser, headless, and reports in JSON on standard
// output what the game wrote, its exit status, what the page put into its live
// regions (what a screen reader would speak), and whatever else the scenario
// looks at. Chromium is driven over the DevTools protocol, Firefox over
// WebDriver BiDi, both by puppeteer-core.
//
// The request comes as JSON on standard input: {url, browser ("chromium" or
// "firefox"), executable, phone, scenario, ...}; `phone` lays the page out on
// an emulated phone, 390 by 844 with touch. The scenarios:
//   replies   {replies}: hands the game raw bytes, as a pipe would
//   games     {games}: several such games in turn, "Nowa gra" tapped between
//   keys      {keys, again}: types key by key; with again, Enter after the end
//   inserted  {lines}: each line arrives as text with no key pressed, then Enter
//   touch     {lines}: taps the keys under the game for each line, then Enter
//   clicked   {lines}: clicks them with a mouse
//   browse    {lines}: activates them as a screen reader's browse mode does,
//             with no pointer at all
//   paste     {text, enter}: pastes TEXT from the clipboard into the reply, then
//             with `enter` presses Enter
//   tabbing   moves the focus with Tab and Shift+Tab, and along the keys
//   axe       runs axe-core over the page once the game waits
//   firstVisit opens the page and waits until it is kept for play offline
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
const WAIT_MS = 60000;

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

// Runs in the page before its own scripts: notes what goes into a live region
// as a screen reader reads it (hidden parts left out), when each reply was
// sent, every breach of the page's security policy, and every layout shift.
function listen() {
  window.heard = [];
  window.repliesSent = [];
  window.violations = [];
  window.layoutShift = 0;
  const spoken = (node) => {
    if (node.nodeType === Node.TEXT_NODE) return node.data;
    if (node.nodeType !== Node.ELEMENT_NODE || node.getAttribute('aria-hidden') === 'true') return '';
    return [...node.childNodes].map(spoken).join('');
  };
  const LIVE = '[aria-live]:not([aria-live="off"]), [role="log"], [role="status"], [role="alert"]';
  const regionOf = (node) => {
    const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
    return element && element.closest(LIVE);
  };
  new MutationObserver((records) => {
    for (const record of records) {
      const region = regionOf(record.target);
      const hidden = record.target.nodeType === Node.ELEMENT_NODE && record.target.closest('[aria-hidden="true"]');
      if (!region || hidden) continue;
      const text = record.type === 'characterData' ? record.target.data
        : [...record.addedNodes].map(spoken).join('');
      if (text) window.heard.push({ region: region.id, text, at: performance.now() });
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
  const sent = () => window.repliesSent.push(performance.now());
  // Enter on the keyboard; the Enter key of the page lifted, or clicked with no
  // pointer at all (as a screen reader clicks).
  addEventListener('keydown', (event) => { if (event.key === 'Enter') sent(); }, true);
  addEventListener('pointerup', (event) => { if (event.target.closest('[data-key="enter"]')) sent(); }, true);
  addEventListener('click', (event) => {
    if (event.detail === 0 && event.target.closest('[data-key="enter"]')) sent();
  }, true);
  addEventListener('securitypolicyviolation', (event) => {
    window.violations.push(`${event.violatedDirective}: ${event.blockedURI || event.sample}`);
  });
  if (window.PerformanceObserver && PerformanceObserver.supportedEntryTypes.includes('layout-shift')) {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) if (!entry.hadRecentInput) window.layoutShift += entry.value;
    }).observe({ type: 'layout-shift', buffered: true });
  }
}

// Opens the page and waits for the game's first prompt; gives the page and the
// time from opening to that prompt.
async function open(browser, request) {
  const page = await browser.newPage();
  await page.setViewport(request.phone ? PHONE : DESKTOP);
  await page.evaluateOnNewDocument(listen);
  page.failedRequests = [];
  page.errors = [];
  page.on('response', (response) => {
    if (response.status() >= 400) page.failedRequests.push(`${response.status()} ${response.url()}`);
  });
  page.on('pageerror', (error) => page.errors.push(error.message));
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
  const reply = document.getElementById('reply');
  const screen = document.getElementById('screen');
  const visible = (element) => element && element.getClientRects().length > 0;
  const within = (inner, outer) => inner.top >= outer.top - 1 && inner.bottom <= outer.bottom + 1;
  return {
    output: window.rozbitek.output('written'),
    errors: window.rozbitek.output('errors'),
    status: window.rozbitek.status,
    screen: window.rozbitek.screen(),
    heard: window.heard,
    repliesSent: window.repliesSent,
    violations: window.violations,
    layoutShift: window.layoutShift,
    statusLine: document.getElementById('status').textContent,
    title: document.title,
    help: [...document.querySelectorAll('details p')].filter((p) => getComputedStyle(p).display !== 'none')
      .map((p) => p.textContent).join('\n'),
    input: { label: reply.labels[0].textContent, placeholder: reply.placeholder,
      inputmode: reply.getAttribute('inputmode') },
    keys: [...document.querySelectorAll('#keys button, #again')].filter(visible).map((key) => {
      const box = key.getBoundingClientRect();
      return { label: key.textContent, width: box.width, height: box.height };
    }),
    // The reply, and the prompt beside it, in view at the foot of the game's text.
    replyInView: within(reply.getBoundingClientRect(), screen.getBoundingClientRect())
      && within(reply.getBoundingClientRect(), document.documentElement.getBoundingClientRect()),
    screenScrollsSideways: screen.scrollWidth > screen.clientWidth,
    shownCharacters: document.getElementById('log').textContent.length,
    elements: document.getElementsByTagName('*').length,
    pageWidth: document.documentElement.scrollWidth,
    windowWidth: window.innerWidth,
    coarsePointer: matchMedia('(pointer: coarse)').matches,
    focused: document.activeElement.id || document.activeElement.tagName,
    // Every text the page itself shows or names a control with, outside the game.
    pageTexts: [...document.querySelectorAll('body *')]
      .filter((element) => !element.closest('#log, #prompt, script, style'))
      .flatMap((element) => [...element.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE)
        .map((node) => node.data.trim())
        .concat(['aria-label', 'placeholder', 'title', 'alt'].map((name) => element.getAttribute(name) || '')))
      .filter((text) => text),
  };
}

// The page's accessibility tree, as Chromium gives it to a screen reader: the
// role and text of each part of the game's log, and the name of every node.
async function accessibilityTree(page, request) {
  if (request.browser !== 'chromium') return null;
  const texts = (node) => (node.role === 'StaticText' ? [node.name]
    : (node.children || []).flatMap(texts));
  const names = (node) => [node.name || '', ...(node.children || []).flatMap(names)].filter((name) => name);
  const log = await page.accessibility.snapshot({ root: await page.$('#log'), interestingOnly: false });
  const whole = await page.accessibility.snapshot({ interestingOnly: false });
  return { log: (log.children || []).map((part) => ({ role: part.role, text: texts(part).join('') })),
    names: names(whole) };
}

async function finished(page, request) {
  await page.waitForFunction(() => window.rozbitek.status !== null, { timeout: WAIT_MS });
  // The end of the game is told a moment after its last answer.
  await page.waitForFunction(() => document.getElementById('status').textContent !== '', { timeout: WAIT_MS });
  return { ...(await page.evaluate(gameState)), failedRequests: page.failedRequests, pageErrors: page.errors,
    tree: await accessibilityTree(page, request) };
}

async function tap(page, element) {
  const box = await element.boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

async function tapOrClick(page, request, selector) {
  if (request.phone) await tap(page, await page.$(selector));
  else await page.click(selector);
}

// The keys under the game, each way a player can press one.
const PRESS = {
  touch: (page, key) => tap(page, key),
  clicked: (page, key) => key.click(),
  // A screen reader in browse mode activates a button with no pointer event at all.
  browse: (page, key) => key.evaluate((button) => button.click()),
};

// Gives how many pieces the log held once each answer came.
async function pressKeys(page, request, lines) {
  const counts = [];
  for (const line of lines) {
    for (const key of [...line, 'enter']) {
      await PRESS[request.scenario](page, await page.$(`#keys [data-key="${key}"]`));
    }
    // Each reply once the game waits again, as a person waits for the answer.
    await page.waitForFunction(() => window.rozbitek.waiting || window.rozbitek.status !== null,
      { timeout: WAIT_MS });
    counts.push(await page.evaluate(() => window.heard.filter((entry) => entry.region === 'log').length));
  }
  return counts;
}

// What has focus, as a test names it.
function focusedName() {
  const element = document.activeElement;
  return element.dataset.key ? `key ${element.dataset.key}` : element.id || element.tagName.toLowerCase();
}

async function pressed(page, key, times) {
  const seen = [];
  for (let time = 0; time < times; time++) {
    await page.keyboard.press(key);
    seen.push(await page.evaluate(focusedName));
  }
  return seen;
}

const scenarios = {
  async replies(browser, request) {
    const [page, firstPromptMs] = await open(browser, request);
    await feedAll(page, request.replies);
    return { firstPromptMs, ...(await finished(page, request)) };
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
      played.push(await page.evaluate(() => ({ output: window.rozbitek.output('written'),
        errors: window.rozbitek.output('errors'), status: window.rozbitek.status })));
    }
    return { played };
  },

  async keys(browser, request) {
    const [page, firstPromptMs] = await open(browser, request);
    await page.click('#reply');
    for (const key of request.keys) await page.keyboard.press(key);
    const report = { firstPromptMs, ...(await finished(page, request)) };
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
    await page.click('#reply');
    for (const line of request.lines) {
      await page.keyboard.sendCharacter(line);
      await page.keyboard.press('Enter');
    }
    return finished(page, request);
  },

  async touch(browser, request) {
    const [page] = await open(browser, request);
    const logWhenAnswered = await pressKeys(page, request, request.lines);
    return { logWhenAnswered, ...(await finished(page, request)) };
  },

  async clicked(browser, request) {
    return scenarios.touch(browser, request);
  },

  async browse(browser, request) {
    return scenarios.touch(browser, request);
  },

  async paste(browser, request) {
    const [page] = await open(browser, request);
    await page.click('#reply');
    // A real paste, from the system's clipboard.
    await page.evaluate((text) => navigator.clipboard.writeText(text), request.text);
    // A timer that runs whenever the page has its hands free, to see how long
    // the game kept it busy while the paste played.
    await page.evaluate(() => {
      window.freeAt = [];
      const tick = () => {
        window.freeAt.push(performance.now());
        if (window.rozbitek.status === null) setTimeout(tick, 0);
      };
      addEventListener('paste', () => { window.pastedAt = performance.now(); tick(); }, true);
    });
    const started = Date.now();
    await page.keyboard.down('Control');
    await page.keyboard.press('v');
    await page.keyboard.up('Control');
    if (request.enter) await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.rozbitek.status !== null, { timeout: WAIT_MS });
    const pasted = { characters: request.text.length, ms: Date.now() - started,
      freeAt: await page.evaluate(() => window.freeAt.map((at) => at - window.pastedAt)) };
    const report = { pasted, ...(await finished(page, request)) };
    if (request.browser === 'chromium') {
      const session = await page.createCDPSession();
      await session.send('Performance.enable');
      await session.send('HeapProfiler.collectGarbage');
      const { metrics } = await session.send('Performance.getMetrics').catch(() => ({ metrics: [] }));
      const usedHeap = (await session.send('Runtime.getHeapUsage')).usedSize;
      report.memory = { usedHeap, metrics: Object.fromEntries(metrics.map((metric) => [metric.name, metric.value])) };
    }
    // Still answering: Enter starts a new game at once.
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.rozbitek.status === null && window.rozbitek.waiting, { timeout: WAIT_MS });
    report.again = await page.evaluate(gameState);
    return report;
  },

  async tabbing(browser, request) {
    const [page] = await open(browser, request);
    await page.focus('#again');
    const forward = await pressed(page, 'Tab', 3);
    const backward = [];
    for (let time = 0; time < 3; time++) {
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      backward.push(await page.evaluate(focusedName));
    }
    // From the reply to the keys, then along them with the arrows.
    await page.focus('#reply');
    await page.keyboard.press('Tab');
    const along = await pressed(page, 'ArrowRight', 2);
    along.push(...await pressed(page, 'ArrowLeft', 3));
    along.push(...await pressed(page, 'End', 1));
    // A key pressed from the keyboard types into the reply.
    await page.keyboard.press('Home');
    await page.keyboard.press(' ');
    const typed = await page.evaluate(() => document.getElementById('reply').value);
    return { forward, backward, along, typed };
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
    // The policy is in force: a script or a style written into the page is refused.
    report.refused = await page.evaluate(async () => {
      const before = window.violations.length;
      const script = document.createElement('script');
      script.textContent = 'window.injected = true;';
      document.body.append(script);
      const style = document.createElement('style');
      style.textContent = 'body { color: red; }';
      document.head.append(style);
      await new Promise((resolve) => setTimeout(resolve, 200));
      return { violations: window.violations.slice(before), scriptRan: window.injected === true,
        styled: getComputedStyle(document.body).color === 'rgb(255, 0, 0)' };
    });
    return report;
  },

  // The first visit: once the page is kept for play offline, the server's
  // log tells how often each file was fetched.
  async firstVisit(browser, request) {
    const [page] = await open(browser, request);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: WAIT_MS });
    return { failedRequests: page.failedRequests, kept: await page.evaluate(async () => {
      const names = await caches.keys();
      const kept = {};
      for (const name of names) kept[name] = (await (await caches.open(name)).keys()).map((entry) => entry.url);
      return kept;
    }) };
  },

  async offline(browser, request) {
    const [first] = await open(browser, request);
    await first.evaluate(() => navigator.serviceWorker.ready);
    await first.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: WAIT_MS });
    await first.close();
    await fetch(new URL('/__offline', request.url));
    const [page] = await open(browser, request);
    await feedAll(page, request.replies);
    return finished(page, request);
  },

  async update(browser, request) {
    const [first] = await open(browser, request);
    const before = await first.evaluate(() => navigator.serviceWorker.ready
      .then(() => document.querySelector('footer').textContent));
    await first.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: WAIT_MS });
    // Another site on the same host keeps caches of its own, which must stay.
    await first.evaluate((names) => Promise.all(names.map((name) => caches.open(name))), request.othersCaches);
    await first.close();
    await fetch(new URL('/__new_version', request.url));
    const seen = [];
    let page = null;
    for (let visit = 0; visit < 6; visit++) {
      [page] = await open(browser, request);
      seen.push(await page.evaluate(() => document.querySelector('footer').textContent));
      if (seen.at(-1) !== before) break;
      // The page looks for a new version as it opens; one found is fetched in
      // full before the page goes, and then waits until no page of the old
      // version is open.
      await page.waitForFunction(() => navigator.serviceWorker.getRegistration()
        .then((registration) => registration.waiting !== null
          || (registration.installing === null ? false : registration.installing.state !== 'installing')),
      { timeout: 5000, polling: 100 }).catch(() => {});
      await page.close();
    }
    // The file nobody listed is fetched through the worker, and must not be kept.
    const caches = await page.evaluate(async (other) => {
      await fetch(other);
      const kept = {};
      for (const name of await caches.keys()) {
        kept[name] = (await (await caches.open(name)).keys()).map((entry) => entry.url);
      }
      return kept;
    }, request.otherFile);
    return { before, seen, caches };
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
