# Configuration file for the Sphinx documentation builder.

project = "Quillwort"
author = "Jo Doe"
copyright = "2024, Jo Doe (author@example.org)"
release = "1.2"

extensions = []
templates_path = ["_templates"]
exclude_patterns = ["_build"]

html_theme = "alabaster"
html_theme_options = {
    "description": "A field guide to quillworts",
}
html_context = {
    "contact_email": "hello@example.org",
}
