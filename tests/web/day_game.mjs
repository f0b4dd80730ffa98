// What a terminal shows of the game, for any replies: its rules written again
// from the manual page, over its texts as the transcripts hold them. The
// random day holds the page to it.

const SPACES = ' \t\n\v\f\r';
const LARGEST = '2147483647';

// A report's text at any oxygen, from the two reports the transcripts hold:
// at 100% and at 98%.
function reportAt(texts) {
  const { report: full, restedReport: rested } = texts;
  let head = 0;
  while (full[head] === rested[head]) head += 1;
  let tail = 0;
  while (full[full.length - 1 - tail] === rested[rested.length - 1 - tail]) tail += 1;
  if (full.slice(head, full.length - tail) !== '100' || rested.slice(head, rested.length - tail) !== '98') {
    throw new Error('the reports differ by more than their oxygen');
  }
  return (oxygen) => full.slice(0, head) + String(oxygen) + full.slice(full.length - tail);
}

// Whether the digits (with their sign) name a number past the 32-bit range.
function outOfRange(sign, digits) {
  const number = digits.replace(/^0+/, '');
  const limit = sign === '-' ? '2147483648' : LARGEST;
  return number.length > limit.length || (number.length === limit.length && number > limit);
}

// All the game writes for INPUT, and whether it has ended, once it has read
// all it can: up to the prompt where it waits, unless ENDED says the input
// ends there.
export function play(texts, input, ended) {
  const report = reportAt(texts);
  let written = texts.opening;
  let oxygen = 100;
  let at = 0;
  // After the end of input or a number out of range, no reply is read again.
  let stopped = false;
  for (;;) {
    let choice = 0;
    if (!stopped) {
      while (at < input.length && SPACES.includes(input[at])) at += 1;
      let end = at;
      if (input[end] === '+' || input[end] === '-') end += 1;
      while (end < input.length && input[end] >= '0' && input[end] <= '9') end += 1;
      if (end === input.length && !ended) {
        return { written, over: false };
      }
      const sign = input[at] === '-' || input[at] === '+' ? input[at] : '';
      const digits = input.slice(at + sign.length, end);
      if (digits === '') {
        stopped = true;
      } else if (outOfRange(sign, digits)) {
        choice = sign === '-' ? -2147483648 : 2147483647;
        stopped = true;
      } else {
        choice = Number(sign + digits);
      }
      at = end;
    }
    if (choice === 0) {
      return { written: written + texts.farewell, over: true };
    }
    if (choice === 1) {
      written += report(oxygen);
    } else if (choice === 2) {
      written += texts.rest;
      oxygen -= 2;
    } else if (choice === 4) {
      written += texts.refusal;
    }
    written += texts.menu;
  }
}

// One game as a terminal shows it: the game's text, with what the player sent
// echoed where it was sent.
export class Terminal {
  constructor(texts) {
    this.texts = texts;
    this.input = '';
    this.ended = false;
    this.written = texts.opening;
    this.shown = texts.opening;
    this.over = false;
  }

  // A line (or a part of one, sent with Ctrl+D), echoed, then answered.
  send(text) {
    this.shown += text;
    this.input += text;
    this.answer();
  }

  // Ctrl+D on an empty line.
  end() {
    this.ended = true;
    this.answer();
  }

  answer() {
    const { written, over } = play(this.texts, this.input, this.ended);
    this.shown += written.slice(this.written.length);
    this.written = written;
    this.over = over;
  }
}

// Whether SHOWN, the page's text with each mark of characters left out as
// "\0COUNT\0", is the end of EXPECTED from the start of a line; and how many
// characters of it that end covers.
export function shownMatches(expected, shown) {
  const pieces = shown.split(/\0(\d+)\0/);
  let end = expected.length;
  for (let at = pieces.length - 1; at >= 0; at -= 1) {
    if (at % 2 === 1) {
      end -= Number(pieces[at]);
    } else if (end < 0 || !expected.slice(0, end).endsWith(pieces[at])) {
      return { same: false, covered: 0 };
    } else {
      end -= pieces[at].length;
    }
  }
  const fromLineStart = end === 0 || (end > 0 && expected[end - 1] === '\n');
  return { same: fromLineStart, covered: expected.length - end };
}
