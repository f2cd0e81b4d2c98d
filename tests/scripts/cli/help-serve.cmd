args: help serve
