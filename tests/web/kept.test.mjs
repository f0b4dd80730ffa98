// The game kept across a reload, as a terminal left open keeps it: brought
// back whole, one for each page's language, forgotten by a new game and by
// the game's end, and never pretended where the browser keeps nothing.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { Player, forThisFile } from './player.mjs';
import { LANGUAGES, TRANSCRIPT_NAMES, screenAfter } from './site.mjs';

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

it('a reply answered before the game has come, the page reloaded, is played in the game that comes', async () => {
  await file.site.control('/__hold?path=/rozbitek.wasm');
  const player = await Player.open(file.browsers, file.site);
  await player.reply('2');
  await player.page.reload();
  await file.site.control('/__let_go');
  await broughtBack(player, shownAfter('rest_then_report', ['2']));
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

// A transcript's replies a line at a time, each with its line end, the last
// as it stands.
const linesOf = (replies) => replies.match(/[^\n]*\n|[^\n]+$/g) || [];

describe('every transcript reloaded after each of its replies while its game goes on', () => {
  for (const name of TRANSCRIPT_NAMES) {
    it(`${name}: the game comes back as it was, unheard, and plays to its end as if never left`, async () => {
      const { replies, expected } = file.transcripts.cases[name];
      const lines = linesOf(replies);
      const player = await Player.open(file.browsers, file.site);
      for (let cut = 1; cut < lines.length; cut++) {
        const where = `reloaded after reply ${cut}`;
        if (cut > 1) {
          await player.press('#new-game');
          await player.sees('a new game', (seen) => seen.status === '' && seen.prompt !== '');
          // The replies before the last one in one piece, so that the game
          // kept holds more than one; the rest, after the reload, in one too.
          await player.pipe(lines.slice(0, cut - 1).join(''), { end: false });
        }
        await player.pipe(lines[cut - 1], { end: false });
        const before = await player.kept();
        if (before.status !== null) break;
        const shown = (await player.seen()).text;
        await player.reload();
        await player.sees(`the game ${where}`, (seen) => seen.text === shown);
        // The page's first paint shows the opening, which may be all the
        // game showed: what it kept is read once the game brought back reads.
        await player.reads();
        const after = await player.kept();
        for (const what of ['screen', 'record', 'output']) assert.equal(after[what], before[what], `${where}: the ${what}`);
        assert.equal(after.heard, 0, `${where}: what a screen reader was told of the game brought back`);
        assert.equal(after.openingInSight, false, `${where}: the game's opening came into sight first`);
        await player.pipe(lines.slice(cut).join(''));
        await player.ended();
        const { output, status } = await player.written();
        assert.equal(output, expected.pl, `${where}: the bytes the game wrote`);
        assert.equal(status, 0, `${where}: the game's exit status`);
        assert.ok((await player.kept()).heard > 0, `${where}: nothing after the reload was told`);
      }
      assert.deepEqual(player.errors, [], 'the page threw');
      await player.close();
    });
  }
});
