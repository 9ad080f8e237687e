#!/usr/bin/env node
// veilmark-page: rewrites whole HTML pages so that every e-mail address in
// them is hidden from harvesters, while browsers show the page as before.
import { main } from "../lib/cli.js";

main();
