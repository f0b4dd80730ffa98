// The game kept across a reload, as a terminal left open keeps it: brought
// back whole, one for each page's language, forgotten by a new game and by
// the game's end, and never pretended where the browser keeps nothing.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { Player, forThisFile } from './player.mjs';
import { LANGUAGES, screenAfter } from './site.mjs';

const file = forThisFile();

// What the page must show once the replies TYPED of transcript NAME are
// answered, on the page in LANGUAGE.
function shownAfter(name, typed, language = 'pl') {
  return screenAfter(file.transcripts.cases[name].expected[language], typed, file.transcripts.prompts[language]);
}

// A new game, not one brought back: its first reply is answered as the
// first of a game. (Waited for as a person waits, this holds whether the
// page brought a game back before or after the prompt first showed.)
async function playsNewGame(player, language = 'pl') {
  const { text } = await player.reply('2');
  assert.equal(text, shownAfter('rest_then_report', ['2'], language), 'the first reply after the reload');
}

async function broughtBack(player, expected) {
  await player.sees('the game brought back', (seen) => seen.text === expected);
}

// A game forgotten is forgotten for every tab: a reload starts a new game,
// and so does a tab opened beside, which would take up a game no tab holds
// (its own is played to its end, lest the next tab take it up).
async function forgotten(player) {
  await player.reload();
  await playsNewGame(player);
  const beside = await player.beside('./');
  await playsNewGame(beside);
  await beside.reply('0');
  await beside.ended();
  await beside.closeTab();
}

it('a game is brought back by a reload, and forgotten by "Nowa gra" and by its end', async () => {
  const player = await Player.open(file.browsers, file.site);
  await player.reply('2');
  await player.reload();
  await broughtBack(player, shownAfter('rest_then_report', ['2']));
  await player.press('#new-game');
  await forgotten(player);
  await player.reply('0');
  await player.ended();
  await forgotten(player);
  assert.deepEqual(player.errors, [], 'the page threw');
  await player.close();
});

it('with the site\'s storage refused, a reload quietly starts a new game', async () => {
  const player = await Player.open(file.browsers, file.site, { storageRefused: true });
  await player.reply('2');
  await player.reload();
  await playsNewGame(player);
  assert.equal((await player.seen()).status, '', 'what the status line says');
  assert.deepEqual(player.errors, [], 'the page threw');
  await player.close();
});

for (const language of LANGUAGES) {
  it(`the Polish page and the page in ${language} keep a game each, each brought back by its own reload`,
    async () => {
      const polish = await Player.open(file.browsers, file.site);
      await polish.reply('2');
      const other = await polish.beside(`${language}/`);
      assert.equal((await other.seen()).text, shownAfter('status_report', [], language),
        `the page in ${language} beside a Polish game`);
      await other.reply('1');
      await polish.reload();
      await broughtBack(polish, shownAfter('rest_then_report', ['2']));
      await other.reload();
      await broughtBack(other, shownAfter('status_report', ['1'], language));
      // The Polish game, held by no tab once its tab is closed, is no game for
      // a page in another language opened anew.
      await polish.closeTab();
      const anew = await other.beside(`${language}/`);
      assert.equal((await anew.seen()).text, shownAfter('status_report', [], language),
        `a page in ${language} opened anew beside a Polish game no tab holds`);
      assert.deepEqual([...polish.errors, ...other.errors, ...anew.errors], [], 'the pages threw');
      await other.close();
    });
}
