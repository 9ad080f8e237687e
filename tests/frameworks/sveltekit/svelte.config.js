import adapter from "@sveltejs/adapter-static";

// Every page prerendered to build/.
export default { kit: { adapter: adapter() } };
