// @webtoon/psd: each layer's composite and the document's.
import Psd from '@webtoon/psd';
import { dumpEach } from './dump.mjs';

await dumpEach(async (bytes) => {
  const psd = Psd.parse(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
  const layers = [];
  for (const layer of [...psd.layers].reverse()) {
    layers.push({ name: layer.name, box: [layer.left, layer.top, layer.left + layer.width, layer.top + layer.height],
      pixels: await layer.composite() });
  }
  return { layers, merged: await psd.composite() };
});
