// ag-psd's reading: each layer's image data and the composite, without a canvas.
import agPsd from 'ag-psd';
import { dumpEach } from './dump.mjs';

agPsd.initializeCanvas(() => { throw new Error('no canvas here'); },
  (width, height) => ({ width, height, data: new Uint8ClampedArray(4 * width * height) }));

// Layers inside groups in their places, the groups themselves left out.
function flatten(nodes) {
  return nodes.flatMap((node) => (node.children ? flatten(node.children) : [{
    name: node.name,
    box: [node.left, node.top, node.right, node.bottom],
    pixels: node.imageData ? node.imageData.data : new Uint8Array(0),
  }]));
}

await dumpEach((bytes) => {
  const psd = agPsd.readPsd(bytes, { useImageData: true });
  return { layers: flatten(psd.children || []), merged: psd.imageData && psd.imageData.data };
});
