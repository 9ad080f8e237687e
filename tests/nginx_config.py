"""An nginx configuration of its own for a test or a benchmark: nginx run
in the foreground from a folder of its own, with the module loaded and
every file it writes in that folder."""

import pathlib


def nginx_configuration(root: pathlib.Path, module: str, workers: int, log_level: str, http: str) -> str:
    """The whole configuration, with http's directives and servers in it."""
    return f"""
load_module {module};
daemon off;
worker_processes {workers};
pid {root}/nginx.pid;
error_log {root}/error.log {log_level};
events {{ worker_connections 1024; }}
http {{
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log off;
    client_body_temp_path {root}/body;
    proxy_temp_path {root}/proxy;
    fastcgi_temp_path {root}/fastcgi;
    uwsgi_temp_path {root}/uwsgi;
    scgi_temp_path {root}/scgi;
{http}
}}
"""
