// The game's text on its way to the screen, as a terminal in cooked mode
// shows it: the unfinished line the game waits on (the prompt), what the
// player sent after it, and what the game has written since. An answer is
// every whole line written since the last; its unfinished last line is the
// next prompt.
import { pageLanguage, words } from './words.js';

// A line of hyphens alone is a rule under a heading: decoration, shown but
// not read aloud.
const RULE = /^-{2,}$/;

export class Lines {
  constructor() {
    this.clear();
  }

  clear() {
    // The prompt shown beside the reply; what stays on screen of the line
    // the game waited on before what it is handed next; the player's echoed
    // lines; what the game wrote since.
    this.partial = '';
    this.carried = '';
    this.echoed = '';
    this.unshown = '';
  }

  written(text) {
    this.unshown += text;
  }

  echo(text) {
    this.echoed += text;
  }

  // Whether a whole line waits to be shown as an answer.
  get answered() {
    return this.unshown.includes('\n');
  }

  // The line the game waits on as it stands, shown beside the reply.
  get line() {
    return this.carried + this.partial + this.echoed + this.unshown;
  }

  // What is on the line the game waits on stays on screen, before what it is
  // handed next, as a terminal keeps it: a reply, or the end of input. Whole
  // lines are taken as an answer first.
  carry() {
    this.carried += this.partial + this.echoed + this.unshown;
    this.partial = this.echoed = this.unshown = '';
  }

  // The answer, if a line ended: the line it answers (the prompt and what
  // was on it, read aloud already as the reply's label), the echoed reply and
  // the game's whole lines. What follows them is the next prompt.
  answer() {
    const cut = this.unshown.lastIndexOf('\n') + 1;
    if (cut === 0) {
      return null;
    }
    const answer = { asked: this.carried + this.partial, echoed: this.echoed, lines: this.unshown.slice(0, cut) };
    this.partial = this.unshown.slice(cut);
    this.carried = this.echoed = this.unshown = '';
    return answer;
  }
}

// Whole lines parted into text read aloud and rules, in order: `text` runs of
// lines, each with its line end, and `rule` lines, without.
export function rules(lines) {
  const parts = [];
  let text = '';
  for (const line of lines.slice(0, -1).split('\n')) {
    if (RULE.test(line)) {
      parts.push({ text }, { rule: line });
      text = '';
    } else {
      text += `${line}\n`;
    }
  }
  parts.push({ text });
  return parts.filter((part) => part.rule || part.text);
}

// A line longer than a screen can usefully show (a paste of thousands of
// digits) is its start and its end, with a count of the characters left out
// between: strings and `{ omitted }` marks, in order.
export function shortened(text, longest) {
  const parts = [];
  let plain = '';
  for (const line of text.split(/(?<=\n)/)) {
    const length = line.endsWith('\n') ? line.length - 1 : line.length;
    if (length <= longest) {
      plain += line;
    } else {
      const half = longest / 2;
      parts.push(plain + line.slice(0, half), { omitted: length - 2 * half });
      plain = line.slice(length - half);
    }
  }
  parts.push(plain);
  return parts;
}

// "pominięto 1 znak", "2 znaki", "5 znaków": the count, and its words in the
// form that the page's language takes for that count, by the plural
// categories of the Unicode CLDR (Intl.PluralRules). Every category has its
// words, so that any language finds the forms it counts with.
export function leftOut(count) {
  const forms = {
    // TRANSLATORS: the mark of characters left out of a very long line, for
    // a count of CLDR's plural category zero; {0} is the count. Give each
    // category your language counts with its form, and the others the form
    // of "other".
    zero: words('pominięto {0} znaków', 'characters left out, CLDR plural category zero'),
    one: words('pominięto {0} znak', 'characters left out, CLDR plural category one'),
    two: words('pominięto {0} znaki', 'characters left out, CLDR plural category two'),
    few: words('pominięto {0} znaki', 'characters left out, CLDR plural category few'),
    many: words('pominięto {0} znaków', 'characters left out, CLDR plural category many'),
    other: words('pominięto {0} znaku', 'characters left out, CLDR plural category other'),
  };
  const form = forms[new Intl.PluralRules(pageLanguage()).select(count)] || forms.other;
  return form.replace('{0}', count.toLocaleString(pageLanguage()));
}
