// Typing as players type: the keyboard's Tab and arrows among the controls,
// a click or a tap on the game's text, and text that comes with no key
// pressed; each reply played as if typed at a terminal.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { focusedName } from './in_page.mjs';
import { Player, forThisFile } from './player.mjs';
import { terminalScreen } from './site.mjs';

// Played: 2 (a rest), 1 (the report), 0 (leaving).
const LINES = ['2', '1', '0'];
const TRANSCRIPT = 'rest_then_report';

const file = forThisFile();

// The game played to its end wrote its transcript, byte for byte, and the
// page shows it as a terminal does, each line typed echoed after its prompt.
async function playedWhole(player) {
  const { output, errors, status } = await player.written();
  const expected = file.transcripts.cases[TRANSCRIPT].expected.pl;
  assert.equal(output, expected, 'the bytes the game wrote');
  assert.equal(errors, '', 'the game wrote to standard error');
  assert.equal(status, 0, 'the game\'s exit status');
  const { text } = await player.seen();
  assert.equal(text, terminalScreen(expected, LINES, file.transcripts.prompts.pl), 'what the page shows');
}

// Where a player clicks or taps to read the newest answer: its first line.
function textPoint(page) {
  return page.evaluate(() => {
    const box = document.querySelector('#log p:last-child').getClientRects()[0];
    return { x: box.left + Math.min(box.width / 2, 40), y: box.top + 8 };
  });
}

// KEY pressed TIMES, and where the focus went after each.
async function stops(page, key, times) {
  const seen = [];
  for (let time = 0; time < times; time++) {
    await page.keyboard.press(key);
    seen.push(await page.evaluate(focusedName));
  }
  return seen;
}

it('Tab and Shift+Tab go through the controls and the reply; the keys are one stop, walked with the arrows',
  async () => {
    const player = await Player.open(file.browsers, file.site);
    const { page } = player;
    const order = ['new-game', 'repeat', 'save', 'settings summary', 'help summary', 'reply', 'key 1'];
    await page.focus('#new-game');
    assert.deepEqual(await stops(page, 'Tab', order.length - 1), order.slice(1), 'where Tab went');
    await page.keyboard.down('Shift');
    assert.deepEqual(await stops(page, 'Tab', order.length - 1), order.slice(0, -1).reverse(), 'where Shift+Tab went');
    await page.keyboard.up('Shift');
    await page.focus('#reply');
    await page.keyboard.press('Tab');
    const along = [...await stops(page, 'ArrowRight', 2), ...await stops(page, 'ArrowLeft', 3),
      ...await stops(page, 'End', 1)];
    assert.deepEqual(along, ['key 2', 'key 3', 'key 2', 'key 1', 'key enter', 'key enter'], 'where the arrows went');
    // A key under the game pressed from the keyboard types.
    await page.keyboard.press('Home');
    await page.keyboard.press(' ');
    assert.equal(await page.evaluate(() => document.getElementById('reply').value), '1', 'what the key 1 typed');
    await player.close();
  });

it('a click on the text keeps the keys in the reply, a drag there selects, and keys or a paste go to the game',
  async () => {
    const player = await Player.open(file.browsers, file.site);
    const { page } = player;
    const clickText = async () => {
      const point = await textPoint(page);
      await page.mouse.click(point.x, point.y);
    };
    await clickText();
    assert.equal(await page.evaluate(focusedName), 'reply', 'the focus after a click on the text');
    await player.reply(LINES[0]);
    // Keys typed while the page itself has the focus, as after a click on a
    // blank part of it.
    await page.evaluate(() => document.activeElement.blur());
    assert.equal(await page.evaluate(focusedName), 'body', 'the focus after it was taken away');
    await player.reply(LINES[1]);
    const line = await page.evaluate(() => {
      const box = document.querySelector('#log p:last-child').getClientRects()[0];
      return { left: box.left + 2, top: box.top + 6, right: box.left + Math.min(box.width, 200) };
    });
    await page.mouse.move(line.left, line.top);
    await page.mouse.down();
    await page.mouse.move(line.right, line.top + 20, { steps: 5 });
    await page.mouse.up();
    assert.notEqual((await page.evaluate(() => document.getSelection().toString())).trim(), '',
      'the selection dragged over the text');
    assert.notEqual(await page.evaluate(focusedName), 'reply', 'the focus after a drag to select');
    await clickText();
    await page.evaluate((text) => navigator.clipboard.writeText(text), `${LINES[2]}\n`);
    await page.keyboard.down('Control');
    await page.keyboard.press('v');
    await page.keyboard.up('Control');
    await player.ended();
    await playedWhole(player);
    await player.close();
  });

it('a tap on the text leaves the phone\'s own keyboard as it was, closed or open', async () => {
  const player = await Player.open(file.browsers, file.site, { screen: 'phone' });
  const { page } = player;
  const tapText = async () => {
    const point = await textPoint(page);
    await page.touchscreen.tap(point.x, point.y);
    return page.evaluate(focusedName);
  };
  assert.notEqual(await tapText(), 'reply', 'a tap on the text opened the keyboard');
  await player.press('#reply');
  assert.equal(await tapText(), 'reply', 'a tap on the text closed the keyboard');
  await player.close();
});

it('text that comes with no key pressed, as a phone\'s suggestions and dictation bring it, is typed', async () => {
  const player = await Player.open(file.browsers, file.site);
  const { page } = player;
  await page.click('#reply');
  for (const line of LINES) {
    await page.keyboard.sendCharacter(line);
    await page.keyboard.press('Enter');
  }
  await player.ended();
  await playedWhole(player);
  await player.close();
});
