// What one JavaScript PSD reader shows of each file named on its command line, written for
// tests/e2e/psd_readers.py: `node read_X.mjs OUT FILE...` leaves OUT/K.json for the Kth file,
// {"layers": [{"name", "box": [left, top, right, bottom], "data"}], "merged"} or {"error"}, and
// beside it each layer's pixels and the merged image as raw RGBA of 8 or 16 bits a value (in
// the machine's byte order), as the reader gives them.
import { readFileSync, writeFileSync } from 'fs';
import { join } from 'path';

// `read(bytes)` gives {layers: [{name, box, pixels}] bottom first, merged}, pixels typed arrays.
export async function dumpEach(read) {
  const [out, ...files] = process.argv.slice(2);
  for (const [k, file] of files.entries()) {
    let result;
    try {
      const { layers, merged } = await read(readFileSync(file));
      const save = (name, pixels) => {
        writeFileSync(join(out, name), Buffer.from(pixels.buffer, pixels.byteOffset, pixels.byteLength));
        return { file: name, bits: 8 * pixels.BYTES_PER_ELEMENT };
      };
      result = {
        layers: layers.map((layer, j) => ({ name: layer.name, box: layer.box, data: save(`${k}-${j}.raw`, layer.pixels) })),
        merged: merged ? save(`${k}-merged.raw`, merged) : null,
      };
    } catch (error) {
      result = { error: String((error && error.message) || error) };
    }
    writeFileSync(join(out, `${k}.json`), JSON.stringify(result));
  }
}
