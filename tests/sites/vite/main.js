document.querySelector("#app").textContent = "Loaded.";
