// The version of veilmark that this package's program prints, as the native
// program prints its own; package.json has it in semver form.
export const version = "1.0.0.1";
