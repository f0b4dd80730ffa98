// Pastes as long as a player can make them: every reply in them played, the
// page free to answer while they play, holding no more of them than a
// terminal's scrollback, and starting the next game after.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { SCROLLBACK } from '../../web/page/limits.js';
import { gameState } from './in_page.mjs';
import { ENGINE, Player, forThisFile } from './player.mjs';

// The most the page's JavaScript heap may hold after a paste (Chromium tells it).
const MOST_HEAP_BYTES = 64 << 20;

const file = forThisFile();

// TEXT pasted into the reply from the system's clipboard, with Enter after it
// if ENTER, and the game played to its end: what the game wrote, and how the
// page fared while it played.
async function pasted(player, text, { enter }) {
  const { page } = player;
  await page.click('#reply');
  await page.evaluate((copied) => navigator.clipboard.writeText(copied), text);
  // A timer that runs whenever the page has its hands free, to see how long
  // the game kept it busy while the paste played.
  await page.evaluate(() => {
    window.freeAt = [];
    const tick = () => {
      window.freeAt.push(performance.now());
      if (document.getElementById('status').textContent === '') setTimeout(tick, 0);
    };
    addEventListener('paste', () => { window.pastedAt = performance.now(); tick(); }, true);
  });
  await page.keyboard.down('Control');
  await page.keyboard.press('v');
  await page.keyboard.up('Control');
  if (enter) await page.keyboard.press('Enter');
  await player.ended();
  return { freeAt: await page.evaluate(() => window.freeAt.map((at) => at - window.pastedAt)),
    written: await player.written(), state: await page.evaluate(gameState) };
}

// However long the paste, the page got its hands free again while the game
// played it, holds no more of it than a terminal's scrollback (with two
// elements for each rule line in it, the rule and its hiding, and the page's
// own few: kept whole, the game would take tens of thousands), and starts the
// next game at Enter.
async function fared(player, { freeAt, state }) {
  assert.deepEqual(player.errors, [], 'the page threw');
  assert.ok(freeAt.length >= 3, `the page was busy for the whole paste, free only at ${freeAt} ms`);
  const cases = Object.values(file.transcripts.cases);
  const widestLine = Math.max(...cases.flatMap((one) => one.expected.pl.split('\n').map((line) => line.length)));
  assert.ok(state.shownCharacters <= SCROLLBACK + widestLine, `the page holds ${state.shownCharacters} characters`);
  const ruleLine = file.transcripts.texts.opening.split('\n')[1];
  const mostElements = 2 * SCROLLBACK / (ruleLine.length + 1) + 200;
  assert.ok(state.elements <= mostElements, `the page holds ${state.elements} elements`);
  if (ENGINE === 'chromium') {
    const session = await player.page.createCDPSession();
    await session.send('HeapProfiler.collectGarbage');
    const heap = (await session.send('Runtime.getHeapUsage')).usedSize;
    assert.ok(heap <= MOST_HEAP_BYTES, `the page's heap holds ${heap} bytes`);
  }
  await player.page.keyboard.press('Enter');
  await player.sees('the next game', (seen) => seen.answers === 0 && seen.prompt !== '' && seen.status === '');
  assert.equal((await player.written()).output, file.transcripts.texts.opening, 'the next game\'s first screen');
}

// The game reads a mebibyte in a tenth of a second here, so it plays in turns
// of 5 ms: the page must be seen to get its hands back between them on a
// quick machine too.
it('a mebibyte of digits pasted on one line and sent is a number out of range, as at a terminal', async () => {
  const player = await Player.open(file.browsers, file.site, { asks: { longestPlayMs: 5 } });
  const played = await pasted(player, '7'.repeat(1 << 20), { enter: true });
  assert.equal(played.written.output, file.transcripts.cases.out_of_range.expected.pl, 'the bytes the game wrote');
  assert.equal(played.written.status, 0, 'the game\'s exit status');
  await fared(player, played);
  await player.close();
});

it('ten thousand lines pasted at once are ten thousand replies, every one played', async () => {
  const lines = 9999;
  const player = await Player.open(file.browsers, file.site);
  const played = await pasted(player, `${'2\n'.repeat(lines)}0\n`, { enter: false });
  const { opening, prompt, farewell } = file.transcripts.texts;
  const rest = file.transcripts.cases.rest_then_report.expected.pl.split(prompt)[1];
  assert.ok(played.written.output === opening + (rest + prompt).repeat(lines) + farewell,
    `the game wrote ${played.written.output.length} characters, not the ${lines} rests and the farewell`);
  assert.equal(played.written.status, 0, 'the game\'s exit status');
  await fared(player, played);
  await player.close();
});
