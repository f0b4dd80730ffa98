// The record: the game as a terminal shows it, every text the game wrote
// with the player's lines echoed where they were sent, for "Zapisz".
import { RECORD_LIMIT } from './limits.js';

// The last characters of a text, at most `limit`, from the start of a line.
export function lastLines(text, limit) {
  if (text.length <= limit) {
    return text;
  }
  // A last line longer than the limit leaves nothing that fits.
  const cut = text.indexOf('\n', text.length - limit);
  return cut === -1 ? '' : text.slice(cut + 1);
}

// Held in blocks, so that the oldest can go when a game grows past the limit.
export class Record {
  constructor(limit = RECORD_LIMIT) {
    this.limit = limit;
    this.clear();
  }

  clear() {
    this.blocks = [];
    this.pieces = [];
    this.length = 0;
    this.cut = false;
  }

  add(text) {
    if (text.length > this.limit) {
      this.clear();
      this.cut = true;
      text = text.slice(-this.limit);
    }
    this.pieces.push(text);
    this.length += text.length;
    if (this.pieces.length === 1024) {
      this.blocks.push(this.pieces.join(''));
      this.pieces = [];
    }
    while (this.length > this.limit && this.blocks.length > 0) {
      this.length -= this.blocks.shift().length;
      this.cut = true;
    }
  }

  text() {
    const text = this.blocks.join('') + this.pieces.join('');
    // A record that lost its beginning starts at a whole line.
    return this.cut ? text.slice(text.indexOf('\n') + 1) : text;
  }
}

// "Zapisz": the record as a text file, named with the day and the hour.
export function save(text) {
  const now = new Date();
  const two = (number) => String(number).padStart(2, '0');
  const link = document.createElement('a');
  link.download = `rozbitek-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`
    + `-${two(now.getHours())}${two(now.getMinutes())}.txt`;
  link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}
