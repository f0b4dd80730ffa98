// Every transcript through the page, as a program plays it: its replies piped
// into the page's game, in each language, in a page of its own; and on a
// phone, all in one page, "Nowa gra" tapped between. The game writes what the
// transcript says, byte for byte, nothing on standard error, with status 0,
// and "Zapisz" saves the same.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { Player, forThisFile } from './player.mjs';
import { LANGUAGES, TRANSCRIPT_NAMES } from './site.mjs';

const file = forThisFile();

async function playedWhole(player, name, language) {
  const { output, errors, status } = await player.written();
  assert.equal(output, file.transcripts.cases[name].expected[language], `the bytes the game of ${name} wrote`);
  assert.equal(errors, '', `what the game of ${name} wrote to standard error`);
  assert.equal(status, 0, `the exit status of the game of ${name}`);
}

for (const language of ['pl', ...LANGUAGES]) {
  describe(`piped into the page${language === 'pl' ? '' : ` in ${language}`}`, () => {
    for (const name of TRANSCRIPT_NAMES) {
      it(name, async () => {
        const player = await Player.open(file.browsers, file.site, { path: language === 'pl' ? './' : `${language}/` });
        await player.pipe(file.transcripts.cases[name].replies);
        await player.ended();
        await playedWhole(player, name, language);
        assert.equal((await player.saved()).text, file.transcripts.cases[name].expected[language], 'what "Zapisz" saved');
        assert.deepEqual(player.errors, [], 'the page threw');
        await player.close();
      });
    }
  });
}

it('on a phone, every transcript in turn in one page, "Nowa gra" tapped before each after the first', async () => {
  const player = await Player.open(file.browsers, file.site, { screen: 'phone' });
  for (const [at, name] of TRANSCRIPT_NAMES.entries()) {
    if (at > 0) {
      await player.press('#new-game');
      await player.sees('a new game', (seen) => seen.status === '' && seen.prompt !== '');
    }
    await player.pipe(file.transcripts.cases[name].replies);
    await player.ended();
    await playedWhole(player, name, 'pl');
  }
  assert.deepEqual(player.errors, [], 'the page threw');
  await player.close();
});
