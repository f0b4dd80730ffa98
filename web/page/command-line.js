// The game's command line, as a program is given it: its name, then its
// options, each a C string, with a null pointer after the last; laid out in
// the game's own memory, where it stays for as long as the game runs.
// Gives main's argc and argv.
export function commandLine(instance, options) {
  const encoder = new TextEncoder();
  const strings = ['rozbitek', ...options].map((option) => encoder.encode(`${option}\0`));
  const pointerSize = 4;
  const argv = instance._malloc(pointerSize * (strings.length + 1));
  strings.forEach((bytes, at) => {
    const address = instance._malloc(bytes.length);
    instance.HEAPU8.set(bytes, address);
    new DataView(instance.HEAPU8.buffer).setUint32(argv + pointerSize * at, address, true);
  });
  new DataView(instance.HEAPU8.buffer).setUint32(argv + pointerSize * strings.length, 0, true);
  return [strings.length, argv];
}
