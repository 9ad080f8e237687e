// A static export: the site is the folder out/.
export default { output: "export", images: { unoptimized: true } };
