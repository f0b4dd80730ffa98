// Measures the page as a phone on a slow network opens it, in Debian's
// Chromium, headless: the CPU slowed four times (Lighthouse's phone), a
// 390 by 844 touch screen, and a server that shapes the link itself.
//
// The request comes as JSON on standard input, {executable, url, what}:
//   visits     opens the page with nothing stored (cold), types 2 and Enter
//              the moment its first prompt shows, plays three turns more and
//              leaves, waits until the page is stored for offline play, then
//              opens it again (warm) and types 2 and Enter at once; reports
//              for both the first contentful paint, the first prompt, the
//              answer to the reply typed at it (all from the navigation), the
//              layout shift, and how long each later answer took after Enter;
//              then in the warm page, "Nowa gra" tapped NEW_GAMES times, each
//              timed to its new game's opening and prompt drawn
//   lighthouse runs Lighthouse's mobile profile over the page; reports the
//              scores and metrics of its categories
//   memory     {replies}: on a desktop at full speed, the page's JavaScript
//              heap and nodes after a short game, and after REPLIES more
//              lines of 2 pasted at once and played; then "Nowa gra" clicked
//              NEW_GAMES times, each timed as on the phone
// It reports in JSON on standard output.
import puppeteer from 'puppeteer-core';
import lighthouse from 'lighthouse';
import { CHROMIUM_FLAGS, PHONE, readRequest } from '../../tests/web/browser.mjs';

const CPU_SLOWDOWN = 4;
const WAIT_MS = 60000;
const NEW_GAMES = 5;

// Runs in the page before its own scripts: the moment the game's first prompt
// is drawn (told to the driver at once, through promptShown), every layout
// shift, and how long each answer took after Enter.
function watch() {
  window.measured = { firstPrompt: null, firstPaint: null, firstAnswer: null, layoutShift: 0, answers: [],
    newGames: [] };
  // "Nowa gra" pressed, timed from the event, until its game's opening and
  // prompt are drawn: the log emptied, then holding the opening alone, with
  // the prompt beside the reply.
  let newGameAt = null;
  let emptied = false;
  addEventListener('click', (event) => {
    if (event.target.closest('#new-game')) {
      newGameAt = event.timeStamp;
      emptied = false;
    }
  }, true);
  let enterAt = null;
  let answersBefore = 0;
  addEventListener('keydown', (event) => {
    // The reply typed at the first prompt is timed from the navigation.
    if (event.key === 'Enter' && window.measured.firstAnswer !== null) {
      enterAt = performance.now();
      answersBefore = document.getElementById('log').childElementCount;
    }
  }, true);
  new MutationObserver(() => {
    const prompt = document.getElementById('prompt');
    if (window.measured.firstPrompt === null && prompt && prompt.textContent) {
      // Drawn in the frame after the change.
      requestAnimationFrame(() => {
        window.measured.firstPrompt = performance.now();
        // The player types at once: told now, not at a later frame, which a
        // page busy starting would hold back from the driver looking for it.
        if (window.promptShown) window.promptShown();
      });
    }
    const log = document.getElementById('log');
    // The opening is the log's first paragraph; the answer to the first reply its second.
    if (window.measured.firstAnswer === null && log && log.childElementCount >= 2) {
      requestAnimationFrame(() => { window.measured.firstAnswer = window.measured.firstAnswer || performance.now(); });
    }
    if (enterAt !== null && log && log.childElementCount > answersBefore) {
      window.measured.answers.push(performance.now() - enterAt);
      enterAt = null;
    }
    if (newGameAt !== null && log) {
      emptied = emptied || log.childElementCount === 0;
      if (emptied && log.childElementCount === 1 && prompt.textContent) {
        const pressed = newGameAt;
        newGameAt = null;
        requestAnimationFrame(() => window.measured.newGames.push(performance.now() - pressed));
      }
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (!entry.hadRecentInput) window.measured.layoutShift += entry.value;
  }).observe({ type: 'layout-shift', buffered: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (entry.name === 'first-contentful-paint') window.measured.firstPaint = entry.startTime;
    }
  }).observe({ type: 'paint', buffered: true });
}

async function phonePage(browser) {
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  const session = await page.createCDPSession();
  await session.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
  await page.evaluateOnNewDocument(watch);
  return [page, session];
}

// A reply typed as a keyboard types it: every key made at once, each queued
// for the page in turn, none waiting for the page to have handled the one
// before (which a driver's own typing does, and which a page busy starting
// would hold back).
function typeAtOnce(session, reply) {
  const keys = [...reply].map((char) => (char === '\n' ? { key: 'Enter', code: 'Enter', text: '\r', keyCode: 13 }
    : { key: char, code: `Digit${char}`, text: char, keyCode: char.charCodeAt(0) }));
  return Promise.all(keys.flatMap(({ key, code, text, keyCode }) => [
    session.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text, windowsVirtualKeyCode: keyCode }),
    session.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode }),
  ]));
}

// Opened, and 2 and Enter typed the moment the first prompt is drawn: its
// answer is timed from the navigation.
async function visit(browser, url) {
  const [page, session] = await phonePage(browser);
  let typed = null;
  await page.exposeFunction('promptShown', () => {
    typed = typed || typeAtOnce(session, '2\n');
  });
  const navigated = page.goto(url);
  await page.waitForFunction(() => window.measured.firstPrompt !== null, { timeout: WAIT_MS, polling: 'raf' });
  await typed;
  await navigated;
  await page.waitForFunction(() => window.measured.firstAnswer !== null && window.measured.firstPaint !== null,
    { timeout: WAIT_MS });
  return page;
}

// "Nowa gra" pressed (tapped on a phone) NEW_GAMES times, each once the game
// before waits; gives each new game's time to its prompt.
async function newGames(page, tapped) {
  for (let game = 1; game <= NEW_GAMES; game += 1) {
    if (tapped) await page.tap('#new-game');
    else await page.click('#new-game');
    await page.waitForFunction((count) => window.measured.newGames.length >= count
      && window.rozbitek.waiting, { timeout: WAIT_MS }, game);
  }
  return page.evaluate(() => window.measured.newGames);
}

async function visits(request) {
  const browser = await puppeteer.launch({ executablePath: request.executable, headless: true, args: CHROMIUM_FLAGS });
  try {
    const cold = await visit(browser, request.url);
    // As a phone's player types: a tap on the reply opens the phone's keyboard.
    await cold.tap('#reply');
    await cold.waitForFunction(() => window.rozbitek && window.rozbitek.waiting, { timeout: WAIT_MS });
    // Three turns more, then the game left, so that the warm visit opens a new game.
    for (const reply of ['2', '1', '3', '0']) {
      await cold.keyboard.type(reply);
      await cold.keyboard.press('Enter');
      await cold.waitForFunction(() => window.rozbitek.waiting || window.rozbitek.status !== null, { timeout: WAIT_MS });
    }
    await cold.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: WAIT_MS });
    const coldMeasured = await cold.evaluate(() => window.measured);
    await cold.close();
    const warm = await visit(browser, request.url);
    const warmMeasured = await warm.evaluate(() => window.measured);
    const controlled = await warm.evaluate(() => navigator.serviceWorker.controller !== null);
    await warm.waitForFunction(() => window.rozbitek && window.rozbitek.waiting, { timeout: WAIT_MS });
    return { cold: coldMeasured, warm: warmMeasured, warmControlled: controlled, newGames: await newGames(warm, true) };
  } finally {
    await browser.close();
  }
}

async function lighthouseRun(request) {
  const browser = await puppeteer.launch({ executablePath: request.executable, headless: true, args: CHROMIUM_FLAGS });
  try {
    const page = await browser.newPage();
    const result = await lighthouse(request.url, {
      output: 'json', logLevel: 'error', onlyCategories: ['performance', 'accessibility', 'best-practices'],
    }, undefined, page);
    const { categories, audits } = result.lhr;
    const failing = Object.values(audits)
      .filter((audit) => audit.score !== null && audit.score < 1 && audit.scoreDisplayMode !== 'informative'
        && audit.scoreDisplayMode !== 'notApplicable' && audit.scoreDisplayMode !== 'manual')
      .map((audit) => `${audit.id}: ${audit.score}${audit.displayValue ? ` (${audit.displayValue})` : ''}`);
    return {
      version: result.lhr.lighthouseVersion,
      scores: Object.fromEntries(Object.entries(categories).map(([id, category]) => [id, category.score])),
      metrics: Object.fromEntries(['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time',
        'cumulative-layout-shift', 'speed-index'].map((id) => [id, audits[id].numericValue])),
      failing,
    };
  } finally {
    await browser.close();
  }
}

// The page's JavaScript heap after a full collection, and its DOM nodes.
async function memoryOf(page) {
  const session = await page.createCDPSession();
  await session.send('HeapProfiler.collectGarbage');
  const { usedSize } = await session.send('Runtime.getHeapUsage');
  const { nodes } = await session.send('Memory.getDOMCounters');
  return { heapBytes: usedSize, nodes };
}

async function memory(request) {
  const browser = await puppeteer.launch({ executablePath: request.executable, headless: true, args: CHROMIUM_FLAGS });
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(watch);
    await page.goto(request.url);
    await page.waitForFunction(() => window.rozbitek && window.rozbitek.waiting, { timeout: WAIT_MS });
    for (const reply of ['2', '1', '3']) {
      await page.type('#reply', reply);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.rozbitek.waiting, { timeout: WAIT_MS });
    }
    const short = await memoryOf(page);
    await page.evaluate((text) => navigator.clipboard.writeText(text), '2\n'.repeat(request.replies));
    const started = Date.now();
    await page.keyboard.down('Control');
    await page.keyboard.press('v');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => window.rozbitek.waiting, { timeout: WAIT_MS * 10, polling: 500 });
    const long = await memoryOf(page);
    return { short, long, playedMs: Date.now() - started, newGames: await newGames(page, false) };
  } finally {
    await browser.close();
  }
}

const request = await readRequest();
const report = await { lighthouse: lighthouseRun, memory, visits }[request.what](request);
process.stdout.write(JSON.stringify(report));
