args: --help serve
