"""An httpd configuration of its own for a test or a benchmark: Debian's
apache2 run in the foreground from a folder of its own, with the module
loaded and every file it writes in that folder."""

import os
import pathlib

MODULES = "/usr/lib/apache2/modules"
LOADED = ["mpm_event", "authz_core", "mime", "dir", "filter", "deflate", "headers", "include", "proxy",
          "proxy_http"]


def apache_configuration(root: pathlib.Path, module: str, log_level: str, body: str) -> str:
    """The whole configuration, with the listeners, the workers and the rest in body."""
    loads = "".join(f"LoadModule {name}_module {MODULES}/mod_{name}.so\n" for name in LOADED)
    # The workers run as nobody when the caller runs as root; root must be
    # readable by them.
    user = "User nobody\nGroup nogroup\n" if os.geteuid() == 0 else ""
    return f"""{loads}LoadModule veilmark_module {module}
ServerRoot "{root}"
DefaultRuntimeDir "{root}"
PidFile "{root}/httpd.pid"
ErrorLog "{root}/error.log"
LogLevel {log_level}
{user}ServerName 127.0.0.1
TypesConfig /etc/mime.types
{body}"""


def apache_environment(root: pathlib.Path) -> dict:
    """What Debian's apache2 reads from its environment, all in root."""
    return dict(os.environ, APACHE_RUN_DIR=str(root), APACHE_LOCK_DIR=str(root), APACHE_LOG_DIR=str(root),
                APACHE_PID_FILE=str(root / "httpd.pid"), APACHE_RUN_USER="nobody", APACHE_RUN_GROUP="nogroup")
