// Streamed live answers: newline-separated JSON frames, the last one the final answer.
var liveStream = (function () {
  function read(response, apply) {
    if (!response.body) return Promise.reject(new Error('The live stream has no body.'));
    var reader = response.body.getReader();
    var decoder = new TextDecoder('utf-8', { fatal: true });
    var buffer = '';
    var final = null;
    function frame(line) {
      if (!line.trim()) return;
      if (line.length > 33554432) throw new Error('The live stream frame is too large.');
      var data = JSON.parse(line);
      if (final) throw new Error('The live stream continued after its final response.');
      if (data && data.type === 'stream') apply(data);
      else if (data && data.type === 'final') final = data;
      else throw new Error('Invalid live stream frame.');
    }
    function pump() {
      return reader.read().then(function (chunk) {
        if (chunk.done) {
          buffer += decoder.decode();
          frame(buffer);
          if (!final) throw new Error('The live stream ended before the action finished.');
          return final;
        }
        buffer += decoder.decode(chunk.value, { stream: true });
        var at;
        while ((at = buffer.indexOf('\n')) >= 0) {
          frame(buffer.slice(0, at));
          buffer = buffer.slice(at + 1);
        }
        return pump();
      });
    }
    return pump();
  }
  return { read: read };
}());
