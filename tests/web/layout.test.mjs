// The page's layout as a reader sees it: the newest answer in view on every
// screen, the text following the reader's font size and chosen size, the
// colours chosen, kept and following the system, and every text and edge
// contrasted enough.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { answerView, contrast, gameState, overlaps, textSizes } from './in_page.mjs';
import { ENGINE, Player, forThisFile, pause } from './player.mjs';

// Played on every screen: 2 (a rest), 1 (the report), 0 (leaving).
const LINES = ['2', '1', '0'];
const TRANSCRIPT = 'rest_then_report';
// The least contrast of a text, and of a control's edge or a focus ring, with
// what is around it (WCAG 2.2, 1.4.3 and 1.4.11).
const LEAST_TEXT_CONTRAST = 4.5;
const LEAST_EDGE_CONTRAST = 3;
// The least size of a control a finger must hit.
const SMALLEST_CONTROL_PX = 44;
// The texts a reader reads, which a text size of 200% doubles; the controls,
// the keys and the words around them grow too, as far as the room the game's
// text leaves them.
const GAME_TEXTS = ['game', 'prompt', 'reply', 'help'];

const file = forThisFile();

// The game played to its end wrote its transcript, byte for byte.
async function playedWhole(player, name = TRANSCRIPT) {
  const { output, errors, status } = await player.written();
  assert.equal(output, file.transcripts.cases[name].expected.pl, 'the bytes the game wrote');
  assert.equal(errors, '', 'the game wrote to standard error');
  assert.equal(status, 0, 'the game\'s exit status');
}

// A finger drawn up over the game's text, from its lower part to its top, as
// a phone scrolls. Firefox's remote touch does not pan: there the player's
// scroll is a wheel's.
async function swipeUp(page, selector) {
  const element = await page.$(selector);
  const box = await element.boundingBox();
  const x = box.x + box.width / 2;
  const scrolled = () => element.evaluate((scroller) => scroller.scrollTop);
  const was = await scrolled();
  const touch = await page.touchscreen.touchStart(x, box.y + box.height - 5);
  for (let step = 1; step <= 10; step++) await touch.move(x, box.y + box.height - 5 - step * (box.height - 10) / 10);
  await touch.end();
  await pause(300);
  if (await scrolled() === was) {
    await page.mouse.move(x, box.y + box.height / 2);
    await page.mouse.wheel({ deltaY: Math.round(box.height) });
    await pause(300);
  }
}

// Screens on which the newest answer must show from its first line when it
// and the menu do not fit: a phone held sideways, with its keyboard up too
// (which leaves it 170 px of the 390), a small window, and a desktop at 400%
// zoom; and a small window whose browser scrolls to the reply only after the
// answer is shown, as Firefox does when Enter follows a key before its next
// frame.
const SIDEWAYS_PHONE = { width: 844, height: 390, zoom: 3, touch: true };
const SCREENS = {
  'a phone held sideways': { screen: SIDEWAYS_PHONE },
  'a phone held sideways, its keyboard up': { screen: SIDEWAYS_PHONE, keyboardUp: 170 },
  'a small window': { screen: { width: 320, height: 256 } },
  'a desktop at 400% zoom': { screen: { width: 320, height: 200, zoom: 4 } },
  'a desktop at 400% zoom, the largest text chosen': { screen: { width: 320, height: 200, zoom: 4 }, textSize: '200' },
  'a small window whose browser scrolls to the reply late': { screen: { width: 320, height: 256 }, lateScroll: true },
};

describe('the newest answer in view', () => {
  for (const [name, { screen, keyboardUp, textSize, lateScroll }] of Object.entries(SCREENS)) {
    it(`on ${name}: from its first line when it and the menu do not fit, the newest line at the bottom when they do`,
      async () => {
        const player = await Player.open(file.browsers, file.site, { screen });
        const { page } = player;
        if (textSize) {
          await player.press('#settings summary');
          await player.choose('#text-size', textSize);
          await player.press('#settings summary');
        }
        if (keyboardUp) {
          // The player swipes the text up to the reply, when the opening does
          // not fit, and taps it: the phone's keyboard opens, and takes the
          // lower part of the screen.
          await swipeUp(page, '#screen');
          await (await page.$('#reply')).tap();
          await page.setViewport({ ...player.viewport, height: keyboardUp });
        } else if (!player.touch) {
          await page.focus('#reply');
        }
        if (lateScroll) {
          await page.evaluate(() => {
            const reply = document.getElementById('reply');
            new MutationObserver(() => reply.scrollIntoView({ block: 'nearest' }))
              .observe(document.getElementById('log'), { childList: true });
          });
        }
        for (const line of LINES) {
          await player.reply(line, { onKeys: player.touch && !keyboardUp });
          // A moment for the page to settle, as a player takes before reading.
          await pause(100);
          const view = await page.evaluate(answerView);
          const where = `after ${line} on ${view.size}: ${JSON.stringify(view)}`;
          assert.ok(view.firstLineInText && view.firstLineInView, `${where}: the answer's first line is out of view`);
          assert.ok(!view.sideways, `${where}: the page or the game's text scrolls sideways`);
          assert.ok(view.replyInView, `${where}: the reply is out of view`);
          if (view.fits) assert.ok(view.atEnd, `${where}: the answer fits, but the newest line is not at the bottom`);
          else assert.ok(view.firstLineAtTop, `${where}: the answer does not fit and does not start at the top`);
        }
        assert.deepEqual(await page.evaluate(overlaps), [], 'parts of the page are drawn over each other');
        await player.ended();
        await playedWhole(player);
        const state = await page.evaluate(gameState);
        assert.ok(!state.screenScrollsSideways, 'the game\'s text scrolls sideways');
        assert.ok(state.pageWidth <= state.windowWidth, `the page is ${state.pageWidth} px wide`);
        assert.deepEqual(await page.evaluate(overlaps), [], 'at the end, parts of the page are drawn over each other');
        // A panel the player opens stays where they opened it.
        await player.press('#help summary');
        await pause(200);
        assert.ok(await page.evaluate(() => {
          const summary = document.querySelector('#help summary').getBoundingClientRect();
          return summary.top >= 0 && summary.bottom <= window.innerHeight;
        }), 'opening the help scrolled it out of view');
        await player.close();
      });
  }
});

describe('the text\'s size', () => {
  it('every text of the page follows the browser\'s default font size: at 32 px twice what it is at 16 px',
    async () => {
      const sizes = {};
      for (const fontSize of [16, 32]) {
        const player = await Player.open(file.browsers, file.site, { fontSize });
        sizes[fontSize] = await player.evaluate(textSizes);
        await player.close();
      }
      for (const [text, size] of Object.entries(sizes[16])) {
        assert.ok(Math.abs(sizes[32][text] - 2 * size) <= 0.1,
          `the ${text} text is ${sizes[32][text]} px at a default of 32 px, and ${size} px at 16 px`);
      }
    });

  it('on a phone, the size and colours chosen apply at once and hold when the page opens again, online and '
    + 'offline, from its first frame; every control is a finger\'s size', async () => {
    const theme = 'sepia';
    const player = await Player.open(file.browsers, file.site, { screen: 'phone' });
    const sizes = await player.evaluate(textSizes);
    await player.press('#settings summary');
    await player.choose('#text-size', '200');
    await player.choose('#theme', theme);
    const chosen = await player.evaluate(textSizes);
    for (const [text, size] of Object.entries(sizes)) {
      if (GAME_TEXTS.includes(text)) {
        assert.ok(Math.abs(chosen[text] - 2 * size) <= 0.1, `at 200% the ${text} text is ${chosen[text]} px, not twice ${size}`);
      } else {
        assert.ok(chosen[text] >= size - 0.1 && chosen[text] <= 2 * size + 0.1,
          `at 200% the ${text} text is ${chosen[text]} px, not between ${size} and twice that`);
      }
    }
    const state = await player.evaluate(gameState);
    assert.ok(state.pageWidth <= state.windowWidth,
      `the page is ${state.pageWidth} px wide in a window of ${state.windowWidth}: it scrolls sideways`);
    for (const control of state.controls) {
      assert.ok(control.width >= SMALLEST_CONTROL_PX && control.height >= SMALLEST_CONTROL_PX,
        `the control ${control.label} is ${Math.round(control.width)} by ${Math.round(control.height)} px`);
    }
    assert.ok(state.coarsePointer, 'the phone has no coarse pointer');
    assert.ok(!state.help.includes('Ctrl+D'), `the help on a phone speaks of Ctrl+D: ${state.help}`);
    assert.notEqual(state.focused, 'reply', 'tapping the settings opened the phone\'s keyboard');
    // Opened again once the worker keeps the site: online, then offline.
    await player.page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    for (const visit of ['online', 'offline']) {
      if (visit === 'offline') await file.site.control('/__offline');
      await player.page.close();
      await player.openPage();
      const frame = await player.evaluate(() => window.firstFrame);
      assert.deepEqual({ theme: frame.theme, size: frame.size, rootFontSize: frame.rootFontSize },
        { theme, size: '200', rootFontSize: chosen.page }, `the page opened again ${visit} drew its first frame so`);
    }
    await file.site.control('/__online');
    await player.close();
  });
});

// Every theme the settings offer, each chosen in turn with the game ended, so
// that the reply shows its placeholder.
async function contrastsOf(player, { everyTheme }) {
  await player.press('#settings summary');
  await player.page.evaluate(() => {
    window.rozbitek.feed([...new TextEncoder().encode('0\n')]);
    window.rozbitek.end();
  });
  await player.ended();
  const themes = everyTheme
    ? await player.evaluate(() => [...document.querySelectorAll('#theme option')].map((option) => option.value)
      .filter((value) => value))
    : [''];
  const seen = [];
  for (const theme of themes) {
    await player.choose('#theme', theme);
    seen.push(await player.evaluate(contrast));
  }
  return seen;
}

function contrastedEnough(seen, named) {
  const theme = named || seen.theme;
  for (const text of seen.texts) {
    assert.ok(text.ratio >= LEAST_TEXT_CONTRAST, `${theme}: ${text.what} has a contrast of ${text.ratio}`);
  }
  for (const edge of seen.edges) {
    assert.ok(edge.ratio >= LEAST_EDGE_CONTRAST, `${theme}: the edge of ${edge.what} has a contrast of ${edge.ratio}`);
  }
  assert.ok(seen.placeholder >= LEAST_TEXT_CONTRAST, `${theme}: the placeholder has a contrast of ${seen.placeholder}`);
  assert.ok(seen.focusRing >= LEAST_EDGE_CONTRAST, `${theme}: the focus ring has a contrast of ${seen.focusRing}`);
}

describe('the colours', () => {
  it('every text at least 4.5:1, every control\'s edge and the focus ring at least 3:1, in every theme', async () => {
    const player = await Player.open(file.browsers, file.site);
    const seen = await contrastsOf(player, { everyTheme: true });
    assert.ok(seen.length >= 2, `the settings offer ${seen.length} themes`);
    for (const theme of seen) contrastedEnough(theme);
    await player.close();
  });

  it('the same with forced colours', async () => {
    const player = await Player.open(file.browsers, file.site, { media: { 'forced-colors': 'active' } });
    for (const seen of await contrastsOf(player, { everyTheme: false })) contrastedEnough(seen, 'forced colours');
    await player.close();
  });

  // The reader's system preferences, and the colours the page opens in
  // without a choice of the reader's. Firefox takes the preference for
  // contrast from the system alone.
  const systems = [[{ 'prefers-color-scheme': 'dark' }, 'dark'], [{ 'prefers-color-scheme': 'light' }, 'light'],
    ...(ENGINE === 'firefox' ? [] : [[{ 'prefers-contrast': 'more' }, 'contrast']])];
  for (const [media, theme] of systems) {
    it(`without a choice of the reader's, the page opens in the system's colours: ${theme}`, async () => {
      const player = await Player.open(file.browsers, file.site, { media });
      assert.equal(await player.evaluate(() => document.documentElement.dataset.theme), theme);
      await player.close();
    });
  }
});
