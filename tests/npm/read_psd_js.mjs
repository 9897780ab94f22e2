// psd.js (the npm package "psd"): each layer's pixel data and the merged image's.
import PSD from 'psd';
import { dumpEach } from './dump.mjs';

// psd.js takes each byte of a 16-bit file for a value of its own: it gives twice as many values as
// there are, of which the first half stands for the picture.
const rgba = (pixels, width, height) => pixels.subarray(0, 4 * width * height);

await dumpEach((bytes) => {
  const psd = new PSD(new Uint8Array(bytes));
  psd.parse();
  const layers = psd.tree().descendants().filter((node) => !node.isGroup()).reverse().map((node) => ({
    name: node.name,
    box: [node.left, node.top, node.right, node.bottom],
    pixels: rgba(node.layer.image.pixelData, node.width, node.height),
  }));
  return { layers, merged: rgba(psd.image.pixelData, psd.header.width, psd.header.height) };
});
