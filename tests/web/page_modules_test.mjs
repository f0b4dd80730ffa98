// The page's logic that needs no browser, under Node: the record and its
// limit, the kept game's storage, and the bookkeeping of the game's lines.
import assert from 'node:assert/strict';
import test from 'node:test';

import { KeptGames } from '../../web/page/kept-game.js';
import { KEPT_RECORD_LIMIT, KEPT_REPLIES_LIMIT } from '../../web/page/limits.js';
import { Lines, leftOut, rules, shortened } from '../../web/page/lines.js';
import { Record, lastLines } from '../../web/page/record.js';
import { TypedAhead } from '../../web/page/typed-ahead.js';

const MENU = '1. Odpocznij\n2. Idz do bazy\n3. Wyjdz\nWpisz numer: ';

// Asserts that `part` is the end of `whole` and starts at one of its lines.
function endsAtLineStart(whole, part, what) {
  assert.ok(whole.endsWith(part), `${what} is not the end of the text`);
  const at = whole.length - part.length;
  assert.ok(at === 0 || whole[at - 1] === '\n', `${what} starts inside a line, at ${at}`);
}

test('the record keeps the newest part of a long game, from a line start', () => {
  // Lines of every length up to past the limit, written in pieces that split
  // them; enough pieces that the oldest blocks go.
  const limit = 5000;
  const record = new Record(limit);
  let whole = '';
  for (let turn = 0; turn < 6000; turn += 1) {
    const piece = `${'x'.repeat(turn % 97)}${turn % 3 === 0 ? '\n' : ''}`;
    record.add(piece);
    whole += piece;
  }
  const kept = record.text();
  endsAtLineStart(whole, kept, 'the record');
  assert.ok(kept.length < whole.length, 'nothing was cut');
  assert.ok(kept.length >= limit - 3 * 97, `only ${kept.length} characters kept`);
  // One piece longer than the limit on its own.
  record.add(`${'y'.repeat(limit)}\nend\n`);
  assert.equal(record.text(), 'end\n');
  record.clear();
  record.add(MENU);
  assert.equal(record.text(), MENU, 'a game under the limit is kept whole');
});

test('lastLines gives at most the limit, from a line start', () => {
  const text = 'abc\ndefgh\nij\n\nklmnop\n';
  assert.equal(lastLines(text, 100), text);
  for (let limit = 0; limit <= text.length; limit += 1) {
    const kept = lastLines(text, limit);
    endsAtLineStart(text, kept, `the end at a limit of ${limit}`);
    assert.ok(kept.length <= limit, `${kept.length} characters kept at a limit of ${limit}`);
    assert.ok(kept.length > limit - 8, `only ${kept.length} characters kept at a limit of ${limit}`);
  }
});

test('a line split across writes is shown whole, with what the player sent after the prompt', () => {
  const lines = new Lines();
  lines.written('Wpisz nu');
  assert.equal(lines.answer(), null, 'an unfinished line is no answer');
  lines.written('mer: ');
  assert.equal(lines.line, 'Wpisz numer: ');

  // A reply sent without its line end (Ctrl+D), then the line end: the
  // terminal shows the prompt, the two parts, then the answer.
  lines.carry();
  lines.echo('2');
  lines.carry();
  lines.echo('\n');
  lines.written('Odpoczywasz.\n--------\n');
  lines.written(MENU);
  assert.deepEqual(lines.answer(), { asked: 'Wpisz numer: 2', echoed: '\n', lines: `Odpoczywasz.\n--------\n${MENU.slice(0, MENU.lastIndexOf('\n') + 1)}` });
  assert.equal(lines.partial, 'Wpisz numer: ');

  // The end of input at the prompt: the farewell follows the prompt on its line.
  lines.carry();
  lines.written('Do zobaczenia!\n');
  assert.deepEqual(lines.answer(), { asked: 'Wpisz numer: ', echoed: '', lines: 'Do zobaczenia!\n' });
  assert.equal(lines.partial, '');
});

test('rules are parted from the text read aloud', () => {
  const cases = [
    ['Stan\n-----\nZdrowie: 5\n', [{ text: 'Stan\n' }, { rule: '-----' }, { text: 'Zdrowie: 5\n' }]],
    ['a\n-\n--\n', [{ text: 'a\n-\n' }, { rule: '--' }]],
    ['---\n---\n', [{ rule: '---' }, { rule: '---' }]],
    ['- -\n--x\n', [{ text: '- -\n--x\n' }]],
  ];
  for (const [written, parts] of cases) {
    assert.deepEqual(rules(written), parts, JSON.stringify(written));
  }
});

test('a long line shows its start and end with a count of what is left out', () => {
  assert.deepEqual(shortened('12345\n', 4), ['12', { omitted: 1 }, '45\n']);
  assert.deepEqual(shortened('1234\n12345678', 4), ['1234\n12', { omitted: 4 }, '78']);
  assert.deepEqual(shortened('ok\n', 4), ['ok\n']);
  const counted = [[1, 'znak'], [2, 'znaki'], [4, 'znaki'], [5, 'znaków'], [12, 'znaków'], [14, 'znaków'],
    [22, 'znaki'], [112, 'znaków'], [124, 'znaki'], [1000, 'znaków']];
  for (const [count, noun] of counted) {
    assert.equal(leftOut(count), `pominięto ${count.toLocaleString('pl-PL')} ${noun}`);
  }
});

// What each reply sent ahead comes to, in order, with the game in the state
// given before each take: handed to the game that waits, the end of input, a
// new game started after a game's end (its line first for it, unless empty),
// a line sent with Ctrl+D after the end put back into the reply, or nothing.
test('replies sent ahead are handed on in order, each when the game can take it', () => {
  const cases = [
    ['a game that waits takes them one a turn', [['line', '2\n'], ['line', '1\n'], ['end']],
      ['waiting', 'waiting', 'waiting', 'waiting'], [{ hand: '2\n' }, { hand: '1\n' }, { end: true }, null]],
    ['a busy or starting game leaves them waiting', [['line', '2\n']], ['busy', 'busy', 'waiting'],
      [null, null, { hand: '2\n' }]],
    ['a line after the end starts a game, and is its first', [['line', '1\n']], ['over', 'busy', 'waiting'],
      [{ newGame: true }, null, { hand: '1\n' }]],
    ['an empty line after the end starts a game, and is not played', [['line', '\n'], ['line', '2\n']],
      ['over', 'waiting'], [{ newGame: true }, { hand: '2\n' }]],
    ['a paste after the end is one reply', [['line', '1\n2\n']], ['over', 'waiting'],
      [{ newGame: true }, { hand: '1\n2\n' }]],
    ['Ctrl+D after the end ends nothing; a line sent with it goes back into the reply',
      [['end'], ['line', '12'], ['line', '3\n']], ['over', 'over'], [{ putBack: '12' }, { newGame: true }]],
  ];
  for (const [what, sent, states, outcomes] of cases) {
    const ahead = new TypedAhead();
    for (const [how, text] of sent) {
      if (how === 'end') ahead.end();
      else ahead.line(text);
    }
    assert.deepEqual(states.map((state) => ahead.take(state)), outcomes, what);
  }
});

test('replies sent ahead are carried across a reload the page makes, once, with the reply unsent', () => {
  const session = new Storage();
  const ahead = new TypedAhead();
  ahead.line('2\n');
  ahead.end();
  ahead.carry(session, 'key', '1');
  const { ahead: carried, unsent } = TypedAhead.carried(session, 'key');
  assert.equal(unsent, '1');
  assert.deepEqual([carried.take('waiting'), carried.take('waiting'), carried.take('waiting')],
    [{ hand: '2\n' }, { end: true }, null]);
  assert.equal(TypedAhead.carried(session, 'key').ahead.length, 0, 'carried twice');
  assert.equal(session.getItem('key'), null);
  // Nothing to carry writes nothing; what is spoilt or refused carries nothing.
  new TypedAhead().carry(session, 'none', '');
  assert.equal(session.getItem('none'), null);
  session.setItem('spoilt', '{"replies":[3,null,"1\\n"],"unsent":7}');
  const spoilt = TypedAhead.carried(session, 'spoilt');
  assert.deepEqual([spoilt.unsent, spoilt.ahead.take('waiting'), spoilt.ahead.take('waiting')],
    ['', { end: true }, { hand: '1\n' }]);
  const refusing = { getItem() { throw new Error('SecurityError'); }, setItem() { throw new Error('SecurityError'); } };
  assert.deepEqual(TypedAhead.carried(refusing, 'key').unsent, '');
  assert.doesNotThrow(() => ahead.carry(refusing, 'key', '1'));
});

// The site's storage as a browser keeps it, with room for `room` characters.
class Storage {
  constructor(room = Infinity) {
    this.room = room;
    this.items = new Map();
  }

  getItem(name) {
    return this.items.has(name) ? this.items.get(name) : null;
  }

  setItem(name, value) {
    const used = [...this.items].reduce((sum, [key, item]) => sum + (key === name ? 0 : item.length), 0);
    if (used + value.length > this.room) {
      throw new Error('QuotaExceededError');
    }
    this.items.set(name, value);
  }

  removeItem(name) {
    this.items.delete(name);
  }
}
// Object.keys(localStorage) names the items.
const keyed = (storage) => new Proxy(storage, {
  ownKeys: (target) => [...target.items.keys()],
  getOwnPropertyDescriptor: (target, name) => (target.items.has(name)
    ? { value: target.items.get(name), enumerable: true, configurable: true } : undefined),
});

let lastId = 0;
function keptGames(local, game = 'gra-1') {
  return new KeptGames({ game, site: '/', local, session: new Storage(), locks: null, newId: () => `g${++lastId}` });
}

test('the kept game is written with its replies and the end of its record, and read back', async () => {
  const local = keyed(new Storage());
  const games = keptGames(local);
  assert.equal(await games.start(true), null, 'nothing kept yet');
  games.add('typed', '2\n');
  games.add('fed', '1\n');
  const record = `${'x'.repeat(KEPT_RECORD_LIMIT)}\n${MENU}`;
  games.write(record);
  const again = keptGames(local);
  const found = await again.start(true);
  assert.deepEqual(found.replies, [['typed', '2\n'], ['fed', '1\n']]);
  assert.equal(found.game, 'gra-1');
  endsAtLineStart(record, found.record, 'the kept record');
  assert.ok(found.record.length <= KEPT_RECORD_LIMIT);

  // A reply longer than the limit on the prompt's line, not yet ended.
  again.add('typed', '2'.repeat(KEPT_RECORD_LIMIT + 10));
  again.write(`${record}${'2'.repeat(KEPT_RECORD_LIMIT + 10)}`);
  const long = JSON.parse(local.getItem(`rozbitek-gra / ${found.id}`));
  assert.ok(long.record.length <= KEPT_RECORD_LIMIT, `${long.record.length} characters of the record kept`);
});

test('a game kept by another release plays on only where this one wrote the same', async () => {
  const games = keptGames(keyed(new Storage()), 'gra-2');
  const found = { game: 'gra-1', record: MENU, replies: [] };
  assert.ok(games.playsOn(found, MENU));
  assert.ok(games.playsOn(found, `${'x'.repeat(KEPT_RECORD_LIMIT)}\n${MENU}`), 'compared on the end kept');
  assert.ok(!games.playsOn(found, MENU.replace('Odpocznij', 'Spij')));
  assert.ok(games.playsOn({ ...found, game: 'gra-2' }, 'anything'), 'its own game plays on');
});

test('replies past the limit, or a new game, forget the kept game; a frozen one is not written', async () => {
  const local = keyed(new Storage());
  const games = keptGames(local);
  await games.start(false);
  games.add('typed', '2\n');
  games.write(MENU);
  assert.equal(local.items.size, 1);
  games.add('fed', '2'.repeat(KEPT_REPLIES_LIMIT));
  assert.equal(games.current, null);
  assert.equal(local.items.size, 0, 'the game past the limit is still kept');

  await games.start(false);
  games.add('typed', '1\n');
  games.freeze();
  games.write(MENU);
  assert.equal(local.items.size, 0, 'a frozen game was written');
});

test('a full storage makes room by forgetting the oldest games of other tabs', async () => {
  const local = keyed(new Storage(3000));
  for (const [id, at] of [['old', 1], ['newer', 3], ['middle', 2]]) {
    local.setItem(`rozbitek-gra / ${id}`, JSON.stringify({ at, game: 'gra-1', replies: [], record: 'x'.repeat(900) }));
  }
  const games = keptGames(local);
  await games.start(false);
  games.add('typed', '2\n');
  games.write('y'.repeat(1500));
  assert.deepEqual([...local.items.keys()].sort(), ['rozbitek-gra / newer', `rozbitek-gra / ${games.current.id}`].sort());
});

test('a kept entry that is not a whole game is not taken up', async () => {
  const local = keyed(new Storage());
  const broken = ['{', '{"at":5}', '{"at":4,"game":"gra-1","record":"","replies":[[1,2]]}', 'null',
    '{"at":3,"game":"gra-1","record":"","replies":"2\\n"}'];
  broken.forEach((entry, at) => local.setItem(`rozbitek-gra / b${at}`, entry));
  local.setItem('rozbitek-gra / whole', JSON.stringify({ at: 1, game: 'gra-1', record: '', replies: [['typed', '3\n']] }));
  const found = await keptGames(local).start(true);
  assert.equal(found && found.id, 'whole');
});

test('the modules import in one direction: no circle, and nothing imports the start sequence', async () => {
  const { readdirSync, readFileSync } = await import('node:fs');
  const folder = new URL('../../web/page/', import.meta.url);
  const imports = new Map(readdirSync(folder).filter((name) => name.endsWith('.js')).map((name) => [name,
    [...readFileSync(new URL(name, folder), 'utf8').matchAll(/^import .* from '\.\/([\w-]+\.js)';$/gm)].map((found) => found[1])]));
  for (const [name, imported] of imports) {
    assert.ok(!imported.includes('main.js'), `${name} imports the start sequence`);
  }
  // Depth first from each module: a module met again on its own path is a circle.
  const visit = (name, path) => {
    assert.ok(!path.includes(name), `a circle of imports: ${[...path, name].join(' -> ')}`);
    for (const next of imports.get(name) || []) visit(next, [...path, name]);
  };
  for (const name of imports.keys()) visit(name, []);
  assert.ok(imports.get('main.js').length >= 5, 'the start sequence was not found');
});
